#pragma once
// The functions templates may call besides the engine's own: the capital
// writing of amounts (AmtToCN, NumToCN, AmtToNum).
#include "platform/report/report_expression.h"

report::UserFunctions ReportUserFunctions();
