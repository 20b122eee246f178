#pragma once
// The language pass's steps for the About, donation and credits windows.

namespace limnara {

class LanguageTable;

void ApplyLanguageToForm3(const LanguageTable& table);
void ApplyLanguageToForm8(const LanguageTable& table);
void ApplyLanguageToForm12(const LanguageTable& table);

}  // namespace limnara
