#include "core/job.h"

#include "core/json.h"

namespace mirvane {

void job::set(std::string_view step, double pct) {
  std::lock_guard lock(*this);
  Step = step;
  Pct = pct;
}

std::string statusDocument(job& record) {
  std::lock_guard lock(record);
  return JsonRecord()
      .add("step", record.Step)
      .add("pct", record.Pct)
      .add("done", record.Done)
      .add("error", record.Error)
      .compact();
}

}  // namespace mirvane
