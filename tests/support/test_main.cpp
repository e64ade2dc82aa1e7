#include <gtest/gtest.h>

#include <QApplication>
#include <QThreadPool>

#if defined(KALIRO_SANITIZED_BUILD)
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>

#include <dlfcn.h>

#include <cstdio>
#include <system_error>
#include <typeinfo>

// A std::system_error that reaches a test says only its text ("Operation not permitted"),
// not which lock, thread or call of the standard library raised it. In the sanitized
// build every such throw prints its stack first, so that a failure seen once on a loaded
// machine names its origin in the test's output.
extern "C" void __cxa_throw(void* thrown, std::type_info* type, void (*destroy)(void*))
{
    if (type && *type == typeid(std::system_error)) {
        std::fprintf(stderr, "std::system_error thrown: %s\n", static_cast<const std::system_error*>(thrown)->what());
        __sanitizer_print_stack_trace();
    }
    // What the address sanitizer's own wrapper of the throw does, which this one replaces:
    // the frames the throw unwinds leave their stack unpoisoned.
    __asan_handle_no_return();
    using Throw = void (*)(void*, std::type_info*, void (*)(void*));
    static const auto next = reinterpret_cast<Throw>(dlsym(RTLD_NEXT, "__cxa_throw"));
    next(thrown, type, destroy);
    __builtin_unreachable();
}
#endif

// Every suite runs inside one QApplication on the offscreen platform, so that
// queued deliveries, timers and widgets behave as in the program.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kaliro"));
    QApplication::setApplicationName(QStringLiteral("Kaliro"));
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // Work still running on the pool may continue on the application object (a
    // continuation attached with a null context aborts): let it end while it lives.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return result;
}
