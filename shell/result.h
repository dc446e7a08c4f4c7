#pragma once

#include "base/result.h"

namespace shell {

// The shell speaks base's results: its interfaces answer with these.
using base::Error;
using base::ErrorKind;
using base::Outcome;
using base::Result;

}  // namespace shell
