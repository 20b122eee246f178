/*
 * Writes the interface language into the program's windows from one table of numbered lines.
 * SetLanguage stores the language name in the main window, switches Qt's own texts and hands the
 * loaded table to ApplyLanguageTable, which runs one step after another. The steps reach their
 * windows through global pointers and pass over a window whose pointer is null. The main window's
 * Language has to be set before the steps run, because the OK buttons take their text from that
 * name and not from the table.
 */
#include "tools/language_pass.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include "drawing/add_text_window.h"
#include "drawing/drawing_parameters_window.h"
#include "drawing/frames_window.h"
#include "drawing/main_window_host.h"
#include "drawing/program_windows.h"
#include "drawing/source_modifications_window.h"
#include "platform/language_messages.h"
#include "platform/language_table.h"
#include "platform/qt_translations.h"
#include "tools/batch_window.h"
#include "tools/print_preview_window.h"
#include "tools/resize_window.h"
#include "tools/script_window.h"

namespace limnara {

// False while there is no main window, so OkText falls back to "OK" then. The comparison is exact,
// letter case included.
bool LanguageIs(const char* name) { return MainForm && MainForm->Language == QLatin1String(name); }

namespace {
// One writer per kind of control: buttons, boxes and menu entries would read an "&" as an
// access-key marker, labels show it as it stands.
void SetCaption(QLabel* label, const LanguageTable& table, int line) { label->setText(table.Line(line)); }
void SetCaption(QAbstractButton* button, const LanguageTable& table, int line) {
  button->setText(MenuText(table.Line(line)));
}
void SetCaption(QGroupBox* box, const LanguageTable& table, int line) { box->setTitle(MenuText(table.Line(line))); }
void SetCaption(QAction* entry, const LanguageTable& table, int line) { entry->setText(MenuText(table.Line(line))); }

// Callers must name Control, because the compiler cannot deduce it from a nested braced list.
// Naming a base class lets mixed controls share one list: QAbstractButton covers both the check
// box and the push buttons of Form2. Control also picks the SetCaption overload. The pointers are
// used without a null test.
template <typename Control>
void SetCaptions(const LanguageTable& table, std::initializer_list<std::pair<Control*, int>> captions) {
  for (const auto& [control, line] : captions) SetCaption(control, table, line);
}

// Renames entries in place, the first line going to entry 0, so the selected index stays as it
// was. Lines beyond the box's count are skipped: with six lines and five entries the sixth line is
// not used. Entries beyond the list keep their text.
void SetComboItems(QComboBox* box, const LanguageTable& table, std::initializer_list<int> lines) {
  int item = 0;
  for (int line : lines) {
    if (item < box->count()) box->setItemText(item, table.Line(line));
    ++item;
  }
}
}  // namespace

QString OkText() { return LanguageIs("Hangul") ? QString::fromUtf8("확인") : QStringLiteral("OK"); }

void SetLanguage(const QString& name) {
  // Returns before anything has changed, so a refused name leaves the old language in place as a
  // whole.
  if (!MainForm || !LanguageTable::Available(name)) return;
  // Stored before the table is written, because OkText asks for this name during the pass.
  MainForm->Language = name;
  UseQtTranslations(name);
  ApplyLanguageTable(LanguageTable::Load(name));
}

// Can also be called with a table alone; Language then stays as it is. The main window carries out
// the steps for itself, About, donation and credits, so these four are left out when it is null.
void ApplyLanguageTable(const LanguageTable& table) {
  FillLanguageMessages(table);
  if (MainForm) MainForm->ApplyLanguageTo(HostWindow::Main, table);
  ApplyLanguageToForm2(table);
  if (MainForm) MainForm->ApplyLanguageTo(HostWindow::About, table);
  ApplyLanguageToForm4(table);
  ApplyLanguageToForm5(table);
  ApplyLanguageToForm6(table);
  if (MainForm) MainForm->ApplyLanguageTo(HostWindow::Donation, table);
  ApplyLanguageToForm9(table);
  ApplyLanguageToForm10(table);
  ApplyLanguageToForm11(table);
  if (MainForm) MainForm->ApplyLanguageTo(HostWindow::Credits, table);
  ApplyLanguageToForm14(table);
  // The windows with menu bars lay themselves out again when their bars ask for another height
  // for the new captions; the other windows place their controls at fixed sizes.
}

void ApplyLanguageToForm2(const LanguageTable& table) {
  if (!Form2) return;
  Form2->setWindowTitle(table.Line(36));
  SetCaptions<QLabel>(table, {{Form2->Label1, 33}, {Form2->Label2, 34}});
  SetCaptions<QAbstractButton>(table,
                               {{Form2->CheckBox1, 35}, {Form2->Button1, 37}, {Form2->Button4, 38}, {Form2->Button5, 39}});
}

void ApplyLanguageToForm4(const LanguageTable& table) {
  if (Form4) Form4->ApplyLanguageTable(table);
}

void ApplyLanguageToForm5(const LanguageTable& table) {
  if (!Form5) return;
  Form5->setWindowTitle(table.Line(115));
  const std::pair<QLabel*, int> labels[] = {
      {Form5->Label1, 116}, {Form5->Label3, 117}, {Form5->Label4, 118}, {Form5->Label2, 119}, {Form5->Label5, 120}};
  for (const auto& [label, line] : labels) {
    label->setText(table.Line(line));
    // Setting the text does not resize a label that was placed by hand, and a caption's length
    // changes with the language.
    label->adjustSize();
  }
  // Comes after the loop, when the labels already have their new text and size.
  Form5->LayOutColourCaptions();
  SetComboItems(Form5->ComboBox1, table, {121, 122, 123, 124, 125, 232});
  Form5->Button1->setText(OkText());
}

// TForm6::ApplyLanguageTable writes the same lines to the same controls, so a changed line number
// has to be changed in both places.
void ApplyLanguageToForm6(const LanguageTable& table) {
  if (!Form6) return;
  Form6->setWindowTitle(table.Line(126));
  SetCaptions<QLabel>(table, {{Form6->Label6, 127}, {Form6->Label1, 128}});
  SetCaptions<QGroupBox>(table, {{Form6->RadioGroup1, 190}, {Form6->GroupBox1, 131}});
  SetCaptions<QAbstractButton>(table, {{Form6->RadioButton4, 129},
                                       {Form6->RadioButton5, 130},
                                       {Form6->RadioButton1, 132},
                                       {Form6->RadioButton2, 133},
                                       {Form6->RadioButton3, 134},
                                       {Form6->Button3, 137}});
  Form6->Button2->setText(OkText());
}

void ApplyLanguageToForm9(const LanguageTable& table) {
  if (!Form9) return;
  Form9->setWindowTitle(table.Line(138));
  Form9->Label1->setText(table.Line(139));
  Form9->BitBtn1->setText(MenuText(table.Line(140)));
  Form9->BitBtn2->setText(MenuText(table.Line(141)));
  SetComboItems(Form9->ComboBox1, table, {142, 143, 144, 145, 146, 147, 148, 149, 150, 151});
  Form9->CheckBox1->setText(MenuText(table.Line(152)));
  Form9->Button1->setText(OkText());
  // The hidden cancel button was built with the same text as the visible one.
  Form9->Button2->setText(MenuText(table.Line(137)));
  Form9->Button3->setText(MenuText(table.Line(137)));
}

void ApplyLanguageToForm10(const LanguageTable& table) {
  if (!Form10) return;
  Form10->setWindowTitle(table.Line(153));
  SetCaptions<QLabel>(table, {{Form10->Label1, 154}, {Form10->Label2, 155}});
  SetCaptions<QAbstractButton>(table, {{Form10->CheckBox1, 156}, {Form10->CheckBox2, 157}, {Form10->Button2, 137}});
  Form10->Button1->setText(OkText());
}

void ApplyLanguageToForm11(const LanguageTable& table) {
  if (!Form11) return;
  Form11->setWindowTitle(table.Line(158));
  SetCaptions<QLabel>(table, {{Form11->Label7, 159},
                              {Form11->Label8, 160},
                              {Form11->Label9, 161},
                              {Form11->Label10, 162},
                              {Form11->Label11, 163}});
  SetCaptions<QAbstractButton>(table, {{Form11->Button3, 164}, {Form11->Button2, 165}, {Form11->Button1, 137}});
}

void ApplyLanguageToForm14(const LanguageTable& table) {
  if (!Form14) return;
  Form14->setWindowTitle(table.Line(208));
  SetCaptions<QAction>(table, {{Form14->Newscript1, 209},
                               {Form14->Loadscript1, 210},
                               {Form14->Savescript1, 211},
                               {Form14->Addcurrenteffect1, 212},
                               {Form14->Storeleftpanelimage1, 213},
                               {Form14->Storerightpanelimage1, 214},
                               {Form14->Retrievestoredimagetoleftpanel1, 215},
                               {Form14->Retrievestoredimagetorightpanel1, 216},
                               {Form14->Swapleftandrightimages1, 217},
                               {Form14->Restoresourceimage1, 218},
                               {Form14->Resizesourceimage1, 219},
                               {Form14->Resizerightpanelimage1, 220},
                               {Form14->Automaticcontrast1, 17},
                               {Form14->Invertcolors1, 236},
                               {Form14->Deleteline1, 223},
                               {Form14->Insertline1, 224}});
  // This text and the cell's are taken as they stand; MenuText is for controls that read an "&" as
  // a key marker.
  Form14->NewScriptMsg = table.Line(225);
  Form14->SetCell(0, 0, table.Line(226));
  SetCaption(Form14->SpeedButton1, table, 227);
}

}  // namespace limnara
