/*
 * Copies the texts that windows ask with from a language table into globals. The line numbers are
 * fixed here and count from 0, so they must match the line order of the language files.
 */
#include "platform/language_messages.h"

namespace limnara {

QString LangMsgOnlineHelp;
QString LangMsgFileExists;
QString LangMsgCropImage;
QString LangMsgStopProcess;
QString LangMsgUpToDate;
QString LangMsgDownloadVersion;
QString LangTxtRealisticFrame;
QString LangTxtColoredFrame;
QString LangTxtTexture;

void FillLanguageMessages(const LanguageTable& table) {
  LangMsgOnlineHelp = table.Line(25);
  LangMsgFileExists = table.Line(166);
  LangMsgCropImage = table.Line(167);
  LangMsgStopProcess = table.Line(168);
  LangMsgUpToDate = table.Line(181);
  LangMsgDownloadVersion = table.Line(182);
  LangTxtRealisticFrame = table.Line(123);
  LangTxtColoredFrame = table.Line(124);
  LangTxtTexture = table.Line(77);
}

// An empty table answers each number with an empty text.
void ClearLanguageMessages() { FillLanguageMessages(LanguageTable()); }

}  // namespace limnara
