#include "app/chinese_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// Qt 6 moved the file type names of the file dialog ("Folder", "%1 File", "Drive", ...) into
// QAbstractFileIconProvider, which the translation file does not cover yet; the same words stand, in
// Chinese, under QFileDialog.
class FileTypeNames : public QTranslator {
public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        return QCoreApplication::translate("QFileDialog", sourceText, disambiguation, n);
    }
};

} // namespace

bool installChineseTexts(QCoreApplication& application) {
    // A Chinese program: its own texts are Chinese, so Qt's must be too, on any desktop.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China));
    auto* translator = new QTranslator(&application);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator) &&
           QCoreApplication::installTranslator(new FileTypeNames(&application));
}
