/*
 * Group box whose size hint is its designed size, grown in whichever dimension its contents'
 * minimum needs more.
 */
#include "ui/designed_group_box.h"

namespace ui {

DesignedGroupBox::DesignedGroupBox(const QString& objectName, QSize designed, QWidget* parent)
    : QGroupBox(parent), m_designed(designed) {
    setObjectName(objectName);
}

QSize DesignedGroupBox::sizeHint() const {
    return m_designed.expandedTo(minimumSizeHint());
}

} // namespace ui
