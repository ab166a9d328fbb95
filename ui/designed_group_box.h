#pragma once

#include <QGroupBox>

namespace ui {

/// A group box as large as designed where there is room, and no smaller than its contents need.
class DesignedGroupBox : public QGroupBox {
public:
    DesignedGroupBox(const QString& objectName, QSize designed, QWidget* parent = nullptr);
    QSize sizeHint() const override;

private:
    QSize m_designed;
};

} // namespace ui
