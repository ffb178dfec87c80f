#include "widgets/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// Texts Qt's French catalogue lacks: the type column of the file dialogs reads them from a context the
// catalogue does not hold.
class FrenchAdditions final : public QTranslator {
public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* sourceText, const char* /*disambiguation*/,
                      int /*n*/) const override {
        struct Entry {
            const char* context;
            const char* source;
            const char* french;
        };
        static constexpr Entry kEntries[] = {
            {"QAbstractFileIconProvider", "Folder", "Dossier"},
            {"QAbstractFileIconProvider", "Drive", "Lecteur"},
            {"QAbstractFileIconProvider", "File", "Fichier"},
        };
        if (!context || !sourceText) return {};
        for (const Entry& entry : kEntries)
            if (qstrcmp(entry.context, context) == 0 && qstrcmp(entry.source, sourceText) == 0)
                return QString::fromUtf8(entry.french);
        return {};  // Qt's catalogue answers
    }
};

}  // namespace

QTranslator* installFrenchTranslations(QCoreApplication& application) {
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    auto* translator = new QTranslator(&application);
    const bool loaded =
        translator->load(QStringLiteral("qtbase_fr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(translator);
    // Ours goes in after Qt's, so it is asked first; it goes with Qt's (a translator leaves the application
    // when deleted).
    auto* additions = new FrenchAdditions(loaded ? static_cast<QObject*>(translator) : &application);
    QCoreApplication::installTranslator(additions);
    if (!loaded) {
        delete translator;
        return nullptr;
    }
    return translator;
}
