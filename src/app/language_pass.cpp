#include "app/language_pass.h"

#include "app/about_window.h"
#include "app/credits_window.h"
#include "app/donation_window.h"
#include "app/main_window.h"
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

void SetLanguage(const QString& name) {
  if (!MainForm || !LanguageTable::Available(name)) return;
  MainForm->SetLanguageName(name);
  UseQtTranslations(name);
  ApplyLanguageTable(LanguageTable::Load(name));
}

void ApplyLanguageTable(const LanguageTable& table) {
  FillLanguageMessages(table);
  if (Form1) Form1->ApplyLanguageTable(table);
  if (Form2) Form2->ApplyLanguageTable(table);
  if (Form3) Form3->ApplyLanguageTable(table);
  if (Form4) Form4->ApplyLanguageTable(table);
  if (Form5) Form5->ApplyLanguageTable(table);
  if (Form6) Form6->ApplyLanguageTable(table);
  if (Form8) Form8->ApplyLanguageTable(table);
  if (Form9) Form9->ApplyLanguageTable(table);
  if (Form10) Form10->ApplyLanguageTable(table);
  if (Form11) Form11->ApplyLanguageTable(table);
  if (Form12) Form12->ApplyLanguageTable(table);
  if (Form14) Form14->ApplyLanguageTable(table);
  // The windows with menu bars lay themselves out again when their bars ask for another height
  // for the new captions; the other windows place their controls at fixed sizes.
}

}  // namespace limnara
