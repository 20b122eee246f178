/*
 * Keeps the language names, their captions and the locale identifiers that lead to them, and
 * carries the choice into the main window. On a first start DetectSystemLanguage turns the user's
 * locale into a name and only stores it; ApplySavedLanguage then looks the stored name up, writes
 * its table into the windows and marks its menu entry. The position in LanguageNames ties names,
 * captions and menu actions together.
 */
#include "app/language_choice.h"

#include <utility>
#include <vector>

#include "app/language_pass.h"
#include "app/main_window.h"
#include "platform/desktop.h"
#include "platform/language_table.h"

namespace limnara {

// The order is a contract: LanguageCaption and ApplySavedLanguage use a name's index here to pick
// its caption and its menu action.
const QStringList& LanguageNames() {
  static const QStringList names = {
      "Chinese", "Afrikaans", "Arab",   "Czech",      "German",   "Greek",    "English",   "Spanish",
      "French",  "Italian",   "Japanese", "Hangul",   "Latvian",  "Hungarian", "Dutch",    "Polish",
      "Portuguese", "Romanian", "Russian", "Serbian", "Slovenian", "Finnish", "Swedish",   "Turkish"};
  return names;
}

// Captions stand in the same order as LanguageNames, so a new language goes into both lists at the
// same place. "German" has index 4 and gives "Deutsch"; an unknown name gives an empty string.
QString LanguageCaption(const QString& name) {
  static const QStringList captions = {
      QString::fromUtf8("中文"),       QStringLiteral("Afrikaans"),       QString::fromUtf8("العربية"),
      QString::fromUtf8("Český"),      QStringLiteral("Deutsch"),         QString::fromUtf8("Ελληνικά"),
      QStringLiteral("English"),       QString::fromUtf8("Español"),      QString::fromUtf8("Français"),
      QStringLiteral("Italiano"),      QString::fromUtf8("日本語"),       QString::fromUtf8("한국어/조선말"),
      QString::fromUtf8("Latviešu valoda"), QStringLiteral("Magyar"),     QStringLiteral("Nederlands"),
      QStringLiteral("Polski"),        QString::fromUtf8("Português"),    QString::fromUtf8("Română"),
      QString::fromUtf8("Русский"),    QStringLiteral("Serbian"),         QStringLiteral("Slovenian"),
      QStringLiteral("Suomen"),        QStringLiteral("Svenska"),         QString::fromUtf8("Türkçe")};
  const int i = static_cast<int>(LanguageNames().indexOf(name));
  return i >= 0 ? captions[i] : QString();
}

// Searches the groups in turn for the identifier: 3079 is found under "German", while 1033 stands
// in no group and falls through to "English".
QString LanguageForLocaleId(int id) {
  static const std::vector<std::pair<const char*, std::vector<int>>> groups = {
      {"French", {1036, 2060, 3084, 4108, 5132}},
      {"German", {1031, 3079, 5127, 4103, 2055}},
      {"Italian", {1040, 2064}},
      {"Czech", {1029}},
      {"Polish", {1045}},
      {"Dutch", {1043, 2067}},
      {"Finnish", {1035}},
      {"Russian", {1049, 2073}},
      {"Romanian", {1048, 2072}},
      {"Arab", {1025, 5121, 15361, 3073, 2049, 11265, 13313, 12289, 4097, 6145, 8193, 16385, 10241, 7169, 14337, 9217}},
      {"Spanish", {3082, 1034, 11274, 16394, 13322, 9226, 5130, 7178, 12298, 17418, 4106, 18442, 22538, 2058, 19466,
                   6154, 15370, 10250, 20490, 21514, 14346, 8202}},
      {"Afrikaans", {1078}},
      {"Swedish", {1053, 2077}},
      {"Greek", {1032}},
      {"Latvian", {1062}},
      {"Hungarian", {1038}},
      {"Turkish", {1055}},
      {"Chinese", {2052, 1028}},
      {"Serbian", {2074, 3098}},
      {"Portuguese", {1046, 2070}},
      {"Japanese", {1041}},
      {"Hangul", {1042}},
  };
  for (const auto& [name, ids] : groups)
    for (int candidate : ids)
      if (candidate == id) return QString::fromLatin1(name);
  return QStringLiteral("English");
}

void DetectSystemLanguage() {
  if (Form1) Form1->SetLanguageName(LanguageForLocaleId(UserLocaleId()));
}

// An unmatched name, such as the "void" the main window starts with, leaves texts and menu
// untouched.
void ApplySavedLanguage() {
  if (!Form1) return;
  const int i = static_cast<int>(LanguageNames().indexOf(Form1->LanguageName()));
  if (i < 0) return;
  SetLanguage(LanguageNames()[i]);
  Form1->LanguageActions()[i]->setChecked(true);
}

}  // namespace limnara
