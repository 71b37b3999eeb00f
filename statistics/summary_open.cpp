/*
 * Creates the windows numbered 5, 6, 8 and 9 and returns each as a QWidget pointer, which keeps
 * their class headers out of the caller's build.
 */
#include "statistics/summary_open.h"

#include "statistics/pact_tj5.h"
#include "statistics/pact_tj6.h"
#include "statistics/pact_tj8.h"
#include "statistics/pact_tj9.h"

QWidget *NewPactTJ5(QWidget *owner)
{
    return new TFrm_AA_PactTJ5(owner);
}

QWidget *NewPactTJ6(QWidget *owner)
{
    return new TFrm_AA_PactTJ6(owner);
}

QWidget *NewPactTJ8(QWidget *owner)
{
    return new TFrm_AA_PactTJ8(owner);
}

QWidget *NewPactTJ9(QWidget *owner)
{
    return new TFrm_AA_PactTJ9(owner);
}
