#include "methods.h"

namespace devserver {

QHash<QString, MethodHandler> allMethods()
{
    QHash<QString, MethodHandler> methods;
    addLoginMethods(methods);
    addDataMethods(methods);
    addBillMethods(methods);
    addPactMethods(methods);
    addReportMethods(methods);
    addLayoutMethods(methods);
    addToolMethods(methods);
    addTreeMethods(methods);
    addStaffMethods(methods);
    addImportMethods(methods);
    return methods;
}

} // namespace devserver
