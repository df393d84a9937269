// A canonical dump of a parsed LiveViewModel: every member and every row, one to a line, in the
// model's member order. Two texts give the same dump exactly when they parse to the same model,
// so the dump is what to diff when comparing the add-on's text with the companion's.
#pragma once
#include <string>

#include "core/live_view_model.h"

std::string dump_live_view_model(const LiveViewModel& model);
