/*
 * Lists the translation credits, one label per language, some of which open a web page when
 * clicked. CreditLines drives everything: the constructor makes a label for each entry in the same
 * order, and eventFilter and ApplyLanguageTable then pair Labels[k] with entry k. The labels start
 * with English words built by CreditText; ApplyLanguageTable replaces them, finding each table
 * line by the label's object name.
 */
#include "app/credits_window.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>

#include "drawing/window_language.h"
#include "platform/desktop.h"
#include "platform/language_table.h"
#include "platform/window_helpers.h"

namespace limnara {

TForm12* Form12 = nullptr;

namespace {
constexpr const char* kTranslationPages = "http://limnara.example.org/translations/";
}  // namespace

// Built on the first call and kept, so the returned reference stays valid. A new entry also needs
// its label name in CreditLineNumber, or its lookup yields -1.
const std::vector<CreditLine>& CreditLines() {
  static const std::vector<CreditLine> lines = {
      {"Label11", "Afrikaans", false}, {"Label10", "Arabic", false},    {"Label17", "Chinese", false},
      {"Label1", "Czech", false},      {"Label2", "Dutch", false},      {"Label3", "Finnish", false},
      {"Label4", "German", false},     {"Label5", "Italian", true},     {"Label20", "Japanese", false},
      {"Label21", "Korean", false},    {"Label13", "Greek", false},     {"Label15", "Hungarian", true},
      {"Label14", "Latvian", false},   {"Label6", "Polish", true},      {"Label19", "Portuguese", false},
      {"Label8", "Romanian", true},    {"Label7", "Russian", false},    {"Label18", "Serbian", false},
      {"Label9", "Spanish", true},     {"Label22", "Slovenian", false}, {"Label12", "Swedish", false},
      {"Label16", "Turkish", false}};
  return lines;
}

// The language tables are this project's own work, so the project is credited for each.
QString CreditTranslator(const CreditLine&) { return QStringLiteral("the Limnara project"); }

// For the Italian entry this gives "Italian translation: the Limnara project".
QString CreditText(const CreditLine& line) {
  return QString::fromLatin1(line.language) + QStringLiteral(" translation: ") + CreditTranslator(line);
}

// The last part of the address is the English language name in lower case, so Italian leads to a
// page named "italian" whatever the interface language.
QString CreditPage(const CreditLine& line) {
  return QString::fromLatin1(kTranslationPages) + QString::fromLatin1(line.language).toLower();
}

TForm12::TForm12(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form12"));
  setWindowTitle(EnglishText(169));
  setFixedSize(507, 593);
  SetStayOnTop(this, true);
  const auto& lines = CreditLines();
  // The 22 labels share 468 pixels in 21 steps: k = 1 lands at y = 44 and k = 21 at y = 490.
  // Multiplying before dividing keeps the last one exact; a step rounded to 22 first would end at
  // 484. At least two entries are needed, as the divisor is the count less one.
  for (std::size_t k = 0; k < lines.size(); ++k) {
    auto* label = new QLabel(CreditText(lines[k]), this);
    label->setObjectName(QString::fromLatin1(lines[k].label));
    // From y = 22 to y = 490, one under the other.
    label->setGeometry(24, 22 + static_cast<int>(k) * 468 / static_cast<int>(lines.size() - 1), 460, 20);
    // QLabel has no click signal, so linked labels send their events through this window's
    // eventFilter; the others keep the normal cursor.
    if (lines[k].linked) {
      label->setCursor(Qt::PointingHandCursor);
      label->installEventFilter(this);
    }
    // Unlinked labels are added too, so that an index means the same in Labels and CreditLines.
    Labels.push_back(label);
  }
  Button1 = new QPushButton(QStringLiteral("OK"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setGeometry(208, 521, 102, 46);
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
}

bool TForm12::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    const auto& lines = CreditLines();
    for (std::size_t k = 0; k < Labels.size(); ++k)
      if (watched == Labels[k] && lines[k].linked) OpenWebPage(CreditPage(lines[k]));
  }
  return QDialog::eventFilter(watched, event);
}

// --- texts ---

namespace {
// The table line that heads each credit label.
int CreditLineNumber(const QString& label) {
  static const std::pair<const char*, int> lines[] = {
      {"Label4", 170},  {"Label5", 171},  {"Label1", 172},  {"Label6", 173},  {"Label7", 174},  {"Label17", 175},
      {"Label2", 178},  {"Label3", 179},  {"Label8", 191},  {"Label10", 192}, {"Label12", 193}, {"Label9", 196},
      {"Label11", 198}, {"Label14", 201}, {"Label13", 202}, {"Label15", 204}, {"Label16", 205}, {"Label18", 229},
      {"Label19", 233}, {"Label20", 234}, {"Label21", 235}, {"Label22", 238}};
  for (const auto& [name, line] : lines)
    if (label == QLatin1String(name)) return line;
  return -1;
}
}  // namespace

void TForm12::ApplyLanguageTable(const LanguageTable& table) {
  setWindowTitle(table.Line(169));
  const auto& credits = CreditLines();
  // Both bounds are checked because k indexes the two lists side by side.
  for (std::size_t k = 0; k < Labels.size() && k < credits.size(); ++k) {
    QLabel* label = Labels[k];
    const int line = CreditLineNumber(label->objectName());
    const QString translator = CreditTranslator(credits[k]);
    // The Korean credit has its own line only in Korean; elsewhere it keeps its English words,
    // set off from the name by one blank like every other credit.
    if (line == 235 && !LanguageIs("Hangul"))
      label->setText(QStringLiteral("Korean translation: ") + translator);
    else
      label->setText(table.Line(line) + QLatin1Char(' ') + translator);
  }
}

}  // namespace limnara
