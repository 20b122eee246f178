/*
 * Lets a free path through unasked and otherwise shows a warning box, where an answer other than
 * Ok means no.
 */
#include "platform/replace_question.h"

#include <QFileInfo>

#include "platform/dialogs.h"
#include "platform/language_messages.h"

namespace limnara {

bool MayReplaceFile(const QString& path) {
  if (!QFileInfo::exists(path)) return true;
  return MessageBox({LangMsgFileExists, QStringLiteral("?"), MsgButtons::OkCancel, MsgIcon::Warning, true}) == MsgResult::Ok;
}

}  // namespace limnara
