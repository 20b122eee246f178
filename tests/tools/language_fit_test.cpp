// Every translated caption fits its control: each of the 24 tables is applied through the real
// language commands and every caption of every window is measured, language by language, with
// the drawing-parameters window once for each row of its effect list (each effect shows its
// own slider captions and options), and the rows of that list. English comes last: there every
// caption the user can see must fit, whatever its control, and none may be cut off by a panel.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QStringList>
#include <map>
#include <set>

#include "app/copyright_notice.h"
#include "app/language_choice.h"
#include "app/language_pass.h"
#include "app/program_fixture.h"
#include "drawing/drawing_parameters_window.h"
#include "drawing/frames_window.h"
#include "support/caption_fit.h"

namespace limnara {
namespace {

using testing::CaptionFault;
using testing::Hidden;

// The faults of the language now applied: the key is the effect-list row the drawing-parameters
// window showed (-1: every window with the row chosen at start).
using FaultsByRow = std::map<int, std::vector<CaptionFault>>;

void ChooseRow(int row) {
  Form4->ListBox1->SetItemIndex(row);
  Form4->ListBox1Click();
}

// The effect list draws its rows itself in an 11-pixel font, a heading in bold and an effect after an
// arrow; a row must fit as either, its trailing blanks aside.
std::vector<CaptionFault> EffectListFaults() {
  const TEffectListBox* list = Form4->ListBox1;
  QFont font = list->font();
  font.setPixelSize(11);
  QFont bold = font;
  bold.setBold(true);
  std::vector<CaptionFault> faults;
  for (int row = 0; row < list->Count(); ++row) {
    QString text = list->Items[row];
    while (text.endsWith(QLatin1Char(' '))) text.chop(1);
    const int needed = 2 + std::max(QFontMetrics(bold).horizontalAdvance(text),
                                    QFontMetrics(font).horizontalAdvance(QStringLiteral("     >  ") + text));
    const int room = list->ItemRect(row).width();
    if (needed > room)
      faults.push_back({list, QStringLiteral("Form4 effect list row %1 \"%2\": needs %3 pixels, has %4")
                                  .arg(row).arg(text).arg(needed).arg(room)});
  }
  return faults;
}

FaultsByRow MeasureLanguage(const QString& language, int startRow, Hidden hidden) {
  SetLanguage(language);
  FaultsByRow faults;
  ChooseRow(startRow);
  faults[-1] = testing::CaptionFaults(hidden);
  for (CaptionFault& fault : EffectListFaults()) faults[-1].push_back(std::move(fault));
  for (int row = 0; row < Form4->ListBox1->Count(); ++row) {
    ChooseRow(row);
    faults[row] = testing::WindowCaptionFaults(Form4, hidden);
  }
  ChooseRow(startRow);
  return faults;
}

TEST(LanguageFit, EveryCaptionOfEveryWindowFitsInEveryLanguage) {
  testing::EnsureProgramStarted();
  // The notice window lives only while it is shown; one is made here to be measured too.
  TCopyright notice;
  // The frames window in its default style, the lined frame, shows the most beside its colour
  // captions (the line colour's swatch and caption, the exchange arrow).
  const int startStyle = Form5->ComboBox1->currentIndex();
  Form5->ComboBox1->setCurrentIndex(1);
  Form5->ComboBox1Change();
  const int startRow = Form4->ListBox1->ItemIndex();
  // A control too small for its English caption is the control's fault, not the translation's:
  // it is reported under English and left out of the other languages. A translation is measured
  // in the controls shown only in some states too (a frame style's own settings, a pop-up
  // panel), against English in the same control; English itself only where it is seen.
  std::map<int, std::set<const QWidget*>> tooSmall;
  for (const auto& [row, faults] : MeasureLanguage(QStringLiteral("English"), startRow, Hidden::Measure))
    for (const CaptionFault& fault : faults) tooSmall[row].insert(fault.control);
  QStringList languages = LanguageNames();
  languages.removeAll(QStringLiteral("English"));
  languages << QStringLiteral("English");
  QStringList report;
  for (const QString& language : languages) {
    const bool english = language == QLatin1String("English");
    QStringList faults;
    for (const auto& [row, found] : MeasureLanguage(language, startRow, english ? Hidden::Skip : Hidden::Measure))
      for (const CaptionFault& fault : found)
        if (english || !tooSmall[row].count(fault.control))
          faults << fault.report;
    // A caption shared by several effects is reported once.
    faults.removeDuplicates();
    if (!faults.isEmpty()) report << language + QStringLiteral(":\n  ") + faults.join(QStringLiteral("\n  "));
  }
  Form5->ComboBox1->setCurrentIndex(startStyle);
  Form5->ComboBox1Change();
  Form5->PreviewIn(0);
  EXPECT_EQ(Form4->ListBox1->ItemIndex(), startRow);
  EXPECT_TRUE(report.isEmpty()) << report.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
}  // namespace limnara
