#pragma once

// The native interface of the proxy core library: nine C exports, their result
// structure and the exit callback. Any library exporting these, with the error
// convention (an empty text means success) and the ownership below, serves.
//
// Ownership: every char* the library returns is freed with FreeString, exactly
// once; the data block of a successful GenerateTls with FreeBytes; input buffers
// stay the caller's and may be freed as soon as the call returns.

#include <cstddef>
#include <cstdint>

extern "C" {

struct GenerateTlsResult {
    void* data;      // the serialized zuel.tls.Certificate; valid only when error is empty
    int32_t length;  // bytes at data
    char* error;     // never null; empty on success
};

typedef void (*CoreExitCallback)(char* message);

typedef void (*FreeStringFunction)(char* text);
typedef void (*FreeBytesFunction)(void* data);
typedef char* (*StartApiServerFunction)(void* config, int32_t length);
typedef GenerateTlsResult (*GenerateTlsFunction)(void);
typedef char* (*GetElvoStatusFunction)(void);
typedef char* (*StartFunction)(void* config, int32_t length, CoreExitCallback onExit);
typedef char* (*StopFunction)(void);
typedef char* (*StartServiceFunction)(char* configPath);
typedef char* (*StopServiceFunction)(void);

}  // extern "C"

static_assert(sizeof(void*) != 8 || sizeof(GenerateTlsResult) == 24, "GenerateTlsResult is 24 bytes on 64-bit targets");
static_assert(sizeof(void*) != 8 || offsetof(GenerateTlsResult, length) == 8);
static_assert(sizeof(void*) != 8 || offsetof(GenerateTlsResult, error) == 16);
