// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <unicode/ucnv.h>

#include <memory>

namespace sorvane {

// An ICU converter that closes itself.
struct IcuConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using IcuConverterPtr = std::unique_ptr<UConverter, IcuConverterCloser>;

}  // namespace sorvane
