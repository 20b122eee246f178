#include "tools/language_pass.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "drawing/add_text_window.h"
#include "drawing/drawing_parameters_window.h"
#include "drawing/frames_window.h"
#include "drawing/main_window_host.h"
#include "drawing/program_windows.h"
#include "drawing/source_modifications_window.h"
#include "platform/language_messages.h"
#include "platform/language_table.h"
#include "tools/batch_window.h"
#include "tools/print_preview_window.h"
#include "tools/resize_window.h"
#include "tools/script_window.h"

namespace limnara {

namespace {
bool LanguageIs(const char* name) { return MainForm && MainForm->Language == QLatin1String(name); }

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
  if (!MainForm || !LanguageTable::Available(name)) return;
  MainForm->Language = name;
  ApplyLanguageTable(LanguageTable::Load(name));
}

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
  // A shown drawing-parameters window is shown again so that it takes its new layout.
  if (Form4 && Form4->isVisible()) {
    Form4->hide();
    Form4->show();
  }
}

void ApplyLanguageToForm2(const LanguageTable& table) {
  if (Form2) Form2->setWindowTitle(table.Line(36));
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
    label->adjustSize();
  }
  SetComboItems(Form5->ComboBox1, table, {121, 122, 123, 124, 125, 232});
  Form5->Button1->setText(OkText());
}

void ApplyLanguageToForm6(const LanguageTable& table) {
  if (Form6) Form6->setWindowTitle(table.Line(126));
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
  if (Form10) Form10->setWindowTitle(table.Line(153));
}

void ApplyLanguageToForm11(const LanguageTable& table) {
  if (Form11) Form11->setWindowTitle(table.Line(158));
}

void ApplyLanguageToForm14(const LanguageTable& table) {
  if (Form14) Form14->setWindowTitle(table.Line(208));
}

}  // namespace limnara
