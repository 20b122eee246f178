#pragma once
// The texts other windows ask the user with, filled from a language table when one is
// applied and empty until then.
#include <QString>

#include "platform/language_table.h"

namespace limnara {

extern QString LangMsgOnlineHelp;
extern QString LangMsgFileExists;
extern QString LangMsgCropImage;
extern QString LangMsgStopProcess;
extern QString LangMsgUpToDate;
extern QString LangMsgDownloadVersion;
extern QString LangTxtRealisticFrame;
extern QString LangTxtColoredFrame;
extern QString LangTxtTexture;

void FillLanguageMessages(const LanguageTable& table);
void ClearLanguageMessages();

}  // namespace limnara
