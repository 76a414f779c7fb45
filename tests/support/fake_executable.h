#pragma once

#include <QString>

namespace quelto::test {

// Writes an executable shell script `name` into `dir` ("#!/bin/sh" followed by `body`) and
// returns its path. Used as a stand-in for ffmpeg and other external tools.
QString writeScript(const QString& dir, const QString& name, const QString& body);

}  // namespace quelto::test
