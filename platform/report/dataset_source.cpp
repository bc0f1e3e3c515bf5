#include "report/dataset_source.h"

namespace report {

void DataSetSource::first() {
    onLastRow_ = false;
    if (!ds_.active()) ds_.open();
    ds_.first();
}

void DataSetSource::next() {
    if (onLastRow_) {
        onLastRow_ = false;
        return;
    }
    ds_.next();
}

// At the end a dataset still stands on its last row (its fields read that row),
// so going back from there only clears the end.
void DataSetSource::prior() {
    if (ds_.eof()) {
        onLastRow_ = !ds_.isEmpty();
        return;
    }
    ds_.prior();
}

} // namespace report
