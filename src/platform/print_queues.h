#pragma once
// The system's print queues as the scheduler sees them at this moment: whether a queue can take
// a job now, and handing a finished document over to it with a check that it was accepted.
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace limnara {

enum class QueueReadiness {
  Ready,
  NoScheduler,   // the print service does not answer
  Missing,       // the scheduler answers but has no such queue
  NotAccepting,  // the queue refuses new jobs
  Stopped,       // the queue keeps jobs without printing them
};

struct QueueState {
  QueueReadiness readiness = QueueReadiness::NoScheduler;
  // The scheduler's own words on the state, when it gave any.
  QString detail;
};

QueueState PrintQueueState(const QString& queue);

struct PrintJobResult {
  int jobId = 0;  // 0 when the scheduler did not take the job
  QString error;
};

// Sends the PDF file as one job named documentName; the options are the job's attributes
// ("copies", "sides", "media", ...) as name and value.
PrintJobResult SubmitPrintJob(const QString& queue, const QString& pdfFile, const QString& documentName,
                              const std::vector<std::pair<QString, QString>>& options);

// The sentence that tells the user why nothing was printed on the queue; empty when it is ready.
QString QueueRefusal(const QString& queue, const QueueState& state);

}  // namespace limnara
