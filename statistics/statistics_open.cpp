/*
 * Builds one of four statistics windows on the heap under the given owner and hands it back as a
 * plain QWidget, so a caller needs none of the window headers.
 */
#include "statistics/statistics_open.h"

#include "statistics/pact_tj1.h"
#include "statistics/pact_tj2.h"
#include "statistics/pact_tj3.h"
#include "statistics/pact_tj4.h"

QWidget *NewPactTJ1(QWidget *owner)
{
    return new TFrm_AA_PactTJ1(owner);
}

QWidget *NewPactTJ2(QWidget *owner)
{
    return new TFrm_AA_PactTJ2(owner);
}

QWidget *NewPactTJ3(QWidget *owner)
{
    return new TFrm_AA_PactTJ3(owner);
}

QWidget *NewPactTJ4(QWidget *owner)
{
    return new TFrm_AA_PactTJ4(owner);
}
