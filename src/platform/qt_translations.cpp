#include "platform/qt_translations.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>
#include <utility>

namespace limnara {

namespace {

// The catalogue Qt names each interface language's translation by; none for the languages Qt
// does not translate (Afrikaans, Greek, Romanian, Serbian) and for English, its own.
const char* CatalogueOf(const QString& language) {
  static const std::pair<const char*, const char*> catalogues[] = {
      {"Chinese", "qt_zh_CN"},   {"Arab", "qt_ar"},      {"Czech", "qt_cs"},   {"German", "qt_de"},
      {"Spanish", "qt_es"},      {"French", "qt_fr"},    {"Italian", "qt_it"}, {"Japanese", "qt_ja"},
      {"Hangul", "qt_ko"},       {"Latvian", "qt_lv"},   {"Hungarian", "qt_hu"}, {"Dutch", "qt_nl"},
      {"Polish", "qt_pl"},       {"Portuguese", "qt_pt_PT"}, {"Russian", "qt_ru"}, {"Slovenian", "qt_sl"},
      {"Finnish", "qt_fi"},      {"Swedish", "qt_sv"},   {"Turkish", "qt_tr"},
  };
  for (const auto& [name, catalogue] : catalogues)
    if (language == QLatin1String(name)) return catalogue;
  return nullptr;
}

std::unique_ptr<QTranslator>& Installed() {
  static std::unique_ptr<QTranslator> translator;
  return translator;
}

}  // namespace

void UseQtTranslations(const QString& language) {
  // An Arabic or Hebrew translation would turn every window to right-to-left reading; only the
  // main window's menus read that way, and the program sets them itself.
  QGuiApplication::setLayoutDirection(Qt::LeftToRight);
  std::unique_ptr<QTranslator>& installed = Installed();
  if (installed) {
    QCoreApplication::removeTranslator(installed.get());
    installed.reset();
  }
  const char* catalogue = CatalogueOf(language);
  if (!catalogue) return;
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(QString::fromLatin1(catalogue), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) return;
  QCoreApplication::installTranslator(translator.get());
  installed = std::move(translator);
}

}  // namespace limnara
