/*
 * Builds the method table by passing one hash through the groups in turn; the order matters,
 * because a group that wraps an earlier handler must find it there.
 */
#include "methods.h"

namespace devserver {

QHash<QString, MethodHandler> allMethods()
{
    QHash<QString, MethodHandler> methods;
    addLoginMethods(methods);
    addDataMethods(methods);
    addBillMethods(methods);
    addReportMethods(methods);
    addLayoutMethods(methods);
    addToolMethods(methods);
    addTreeMethods(methods);
    addStaffMethods(methods);
    addContractLogging(methods);
    addPactMethods(methods);  // after the staff save it hands on
    addImportMethods(methods);
    addPrintMethods(methods);
    addFileMethods(methods);
    return methods;
}

} // namespace devserver
