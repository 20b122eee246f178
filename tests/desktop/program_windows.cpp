/*
 * Describes the program's windows in one table and turns its entries into script steps that open
 * and close them. The functions here mostly queue steps: apart from the choice of steps, nothing
 * happens until the script runs. Each action is followed by a wait for its visible effect, so that
 * the next step does not depend on the speed of the window manager. Steps keep references to table
 * entries, which is why the table is static and is not changed after it is built.
 */
#include "desktop/program_windows.h"

#include <QLineEdit>
#include <QPushButton>

#include "app/about_window.h"
#include "app/credits_window.h"
#include "app/donation_window.h"
#include "drawing/add_text_window.h"
#include "drawing/drawing_parameters_window.h"
#include "drawing/frames_window.h"
#include "drawing/retouch_brush_window.h"
#include "drawing/source_modifications_window.h"
#include "tools/batch_window.h"
#include "tools/print_preview_window.h"
#include "tools/resize_window.h"
#include "tools/script_window.h"

namespace limnara::desktop {

const std::vector<ProgramWindow>& ProgramWindows() {
  // Windows and buttons are given as functions, so that the Form pointers are read when a step
  // needs them and not when the table is built.
  static const std::vector<ProgramWindow> windows = {
      {"Frames", [] { return Form5; }, [] { Form4->Button2Click(); }, [] { return Form5->Button1; }},
      {"AddText", [] { return Form9; }, [] { Form1->Ajoutdetexte1Click(); }, [] { return Form9->Button1; }},
      {"RetouchBrush", [] { return Form13; },
       [] {
         Form1->Sketchit1Click();
         Form4->Button4Click();
       }},
      {"SourceModifications", [] { return Form11; }, [] { Form1->ModifySourceImage1Click(); },
       [] { return Form11->Button1; }, false},
      {"Resize", [] { return Form10; }, [] { Form1->Redimensionnerlimagesource1Click(); },
       [] { return Form10->Button1; }},
      {"Batch", [] { return Form2; }, [] { Form1->Batchprocessing1Click(); }, {}, false},
      {"Script", [] { return Form14; }, [] { Form1->Script1Click(); }, {}, false},
      {"Print", [] { return Form6; }, [] { Form1->Imprimer1Click(); }, [] { return Form6->Button3; }},
      {"About", [] { return Form3; }, [] { Form1->About2Click(); }},
      {"Credits", [] { return Form12; }, [] { Form1->Remerciements1Click(); }, [] { return Form12->Button1; }},
      {"Donation", [] { return Form8; }, [] { Form1->Unpetitcaf1Click(); }, [] { return Form8->Button1; }},
      {"Parameters", [] { return Form4; }, [] { Form1->Sketchit1Click(); }, {}, false},
  };
  return windows;
}

const ProgramWindow& ProgramWindowNamed(const std::string& name) {
  for (const ProgramWindow& w : ProgramWindows())
    if (w.name == name) return w;
  // An unknown name gives the first entry, "Frames".
  return ProgramWindows().front();
}

// The command of a modal window does not return while the window is open; the wait after it then
// runs from the script's ticks inside the window's own loop. The entry w must outlive the run.
void OpenWindow(Script& script, const ProgramWindow& w) {
  script.Then(w.open).WaitFor(QString::fromStdString(w.name + " shown with the focus"), [&w] {
    QWidget* window = w.window();
    return window->isVisible() && FrameRect(window).isValid() && HasFocus(window);
  });
}

void CloseWindow(Script& script, const ProgramWindow& w, ClosePath path) {
  // Only Esc can be refused: Esc on "Batch" gives false and on "Print" true, while any other path
  // is expected to close either.
  const bool closes = path != ClosePath::Esc || w.escCloses;
  script.WaitFor(QString::fromStdString(w.name + " with the focus before it closes"), [&w] { return HasFocus(w.window()); });
  script.Then([&w, path] { CloseBy(path, w.window(), w.button ? w.button() : nullptr); });
  if (closes) {
    script.WaitFor(QString::fromStdString(w.name + " closed by ") + QString::fromLatin1(Name(path)),
                   [&w] { return !w.window()->isVisible(); });
  } else {
    // The pause gives a window that wrongly reacts to Esc the time to vanish before the check; it
    // is then closed directly, so that the script can go on.
    script.Settle(400).Then([&w] {
      EXPECT_TRUE(w.window()->isVisible()) << w.name << " is not closed by Esc";
      w.window()->close();
    });
    script.WaitFor(QString::fromStdString(w.name + " closed"), [&w] { return !w.window()->isVisible(); });
  }
  // The parameters window that some commands bring along is put away too.
  script.Then([] {
    if (Form4->isVisible()) Form4->hide();
  });
  // A modal window still open here would take the input meant for the steps that follow.
  script.WaitFor(QStringLiteral("no modal window left"), [] { return QApplication::activeModalWidget() == nullptr; });
}

// Ends with the press on the button and does not wait for the batch; the strings are copied into
// the step, which runs after this function has returned.
void StartBatch(Script& script, const QString& input, const QString& folder) {
  OpenWindow(script, ProgramWindowNamed("Batch"));
  script.Then([input, folder] {
    Form2->ListBox1->clear();
    Form2->ListBox1->addItem(input);
    Form2->Edit1->setText(folder);
    ClickCentre(Form2->Button5);
  });
}

void ChooseEffect(Script& script, TEffectKind effect) {
  // The list is sorted into rows of its own, so the click needs the row, while the check at the
  // end compares the effect's number.
  const int row = EffectToRow(EffectNumber(effect));
  script.Then([] { Form1->Sketchit1Click(); })
      .WaitFor(QStringLiteral("the drawing-parameters window"), [] { return FrameRect(Form4).isValid() && HasFocus(Form4); })
      .Then([] { ClickCentre(Form4->Edit1); })
      .WaitFor(QStringLiteral("the effect list"), [] { return Form4->ListBox1->isVisible(); })
      .Then([row] { Click(Form4->ListBox1, Form4->ListBox1->ItemRect(row).center()); })
      .WaitFor(QStringLiteral("the effect chosen"), [effect] {
        return Form4->ListBox1->isHidden() && Form4->EffectIndex == EffectNumber(effect);
      });
}

}  // namespace limnara::desktop
