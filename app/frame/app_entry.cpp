// The application library's entry, run by the host program's engine once it is loaded.
#include "app/frame/views/root_view.h"
#include "platform/embedding/app_entry.h"

extern "C" __attribute__((visibility("default"))) void kaliroAppEntry(kaliro::embedding::AppEntryContext* context)
{
    context->setRootView(new kaliro::RootView(context->parentWidget()));
}
