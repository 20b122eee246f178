/*
 * Asks the CUPS scheduler about a queue, hands it a PDF, and words the reason when a queue cannot
 * print. PrintQueueState sends one IPP request and reduces the answer to a QueueState, which
 * QueueRefusal turns into a sentence. SubmitPrintJob does not look at that state, so a caller that
 * wants the check makes it first.
 */
#include "platform/print_queues.h"

#include <cups/cups.h>

#include <QByteArray>
#include <QFile>
#include <vector>

namespace limnara {

QueueState PrintQueueState(const QString& queue) {
  QueueState state;
  const QByteArray name = queue.toUtf8();
  char uri[HTTP_MAX_URI];
  // The queue name is percent-encoded on the way in, so "Photo Lab" becomes /printers/Photo%20Lab.
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                   name.constData());
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  static const char* const wanted[] = {"printer-state", "printer-is-accepting-jobs", "printer-state-message"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, wanted);
  // cupsDoRequest frees the request, so only the answer is deleted below.
  ipp_t* answer = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
  const ipp_status_t status = cupsLastError();
  // Codes up to this one are IPP successes. Only "not found" means the queue is missing; the other
  // failures are all reported as NoScheduler.
  if (!answer || status > IPP_STATUS_OK_EVENTS_COMPLETE) {
    state.readiness = status == IPP_STATUS_ERROR_NOT_FOUND ? QueueReadiness::Missing : QueueReadiness::NoScheduler;
    state.detail = QString::fromUtf8(cupsLastErrorString());
    ippDelete(answer);
    return state;
  }
  if (ipp_attribute_t* message = ippFindAttribute(answer, "printer-state-message", IPP_TAG_TEXT))
    state.detail = QString::fromUtf8(ippGetString(message, 0, nullptr)).trimmed();
  ipp_attribute_t* accepting = ippFindAttribute(answer, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
  ipp_attribute_t* printerState = ippFindAttribute(answer, "printer-state", IPP_TAG_ENUM);
  // The order matters: a queue that is stopped and also refuses jobs reads as NotAccepting. An
  // answer that lacks both attributes reads as Ready.
  if (accepting && !ippGetBoolean(accepting, 0))
    state.readiness = QueueReadiness::NotAccepting;
  else if (printerState && ippGetInteger(printerState, 0) == IPP_PSTATE_STOPPED)
    state.readiness = QueueReadiness::Stopped;
  else
    state.readiness = QueueReadiness::Ready;
  ippDelete(answer);
  return state;
}

PrintJobResult SubmitPrintJob(const QString& queue, const QString& pdfFile, const QString& documentName,
                              const std::vector<std::pair<QString, QString>>& options) {
  cups_option_t* cupsOptions = nullptr;
  int count = 0;
  // cupsAddOption returns the new count and may move the array. A repeated name replaces the
  // earlier value, so count can end below options.size().
  for (const auto& [name, value] : options)
    count = cupsAddOption(name.toUtf8().constData(), value.toUtf8().constData(), count, &cupsOptions);
  PrintJobResult result;
  result.jobId = cupsPrintFile2(CUPS_HTTP_DEFAULT, queue.toUtf8().constData(), QFile::encodeName(pdfFile).constData(),
                                documentName.toUtf8().constData(), count, cupsOptions);
  // The text belongs to the last CUPS operation, so it is read before another one can change it.
  if (result.jobId == 0) result.error = QString::fromUtf8(cupsLastErrorString());
  cupsFreeOptions(count, cupsOptions);
  return result;
}

QString QueueRefusal(const QString& queue, const QueueState& state) {
  // The detail brings its own blank and brackets, so an empty one leaves no gap before the full
  // stop.
  const QString detail = state.detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(state.detail);
  switch (state.readiness) {
    case QueueReadiness::Ready: return {};
    case QueueReadiness::NoScheduler:
      // Both texts go in through one arg call: with two calls in a row, a "%2" inside the queue
      // name would be replaced as well.
      return QStringLiteral("The picture was not printed: the printing service does not answer, so the printer "
                            "\"%1\" cannot be reached%2.").arg(queue, detail);
    case QueueReadiness::Missing:
      return QStringLiteral("The picture was not printed: the printer \"%1\" no longer exists.").arg(queue);
    case QueueReadiness::NotAccepting:
      return QStringLiteral("The picture was not printed: the printer \"%1\" does not accept jobs%2.").arg(queue, detail);
    case QueueReadiness::Stopped:
      return QStringLiteral("The picture was not printed: the printer \"%1\" is stopped and would only hold the "
                            "job%2.").arg(queue, detail);
  }
  return {};
}

}  // namespace limnara
