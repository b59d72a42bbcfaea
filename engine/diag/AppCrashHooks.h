#pragma once
// Installs the crash handler for the program, with the application object's hooks. Included by
// the program's entry point only, which links both the engine's application base and the
// diagnostics.
#include "engine/app/KestoAppBase.h"
#include "engine/diag/CrashReporter.h"

#include <string>

namespace Kesto {

// Call first thing in main: in the report process started after a crash it runs the report
// and ends the process.
inline void InstallAppCrashHandler(int argc, char** argv)
{
    CrashAppHooks hooks;
    hooks.applicationExists = [] { return GetApp() != nullptr; };
    hooks.prepareForCrash = [] {
        if (KestoAppBase* app = GetApp())
            app->PrepareForCrash();
    };
    hooks.getCrashInfo = [] {
        KestoAppBase* app = GetApp();
        return app ? app->GetCrashInfo() : std::string();
    };
    hooks.endRecording = [](char* path, size_t capacity) {
        KestoAppBase* app = GetApp();
        return app != nullptr && app->EndRecordingAtCrash(path, capacity);
    };
    hooks.getCrashAttachment = [] {
        KestoAppBase* app = GetApp();
        return app ? app->GetCrashAttachment() : std::string();
    };
    hooks.describeUpload = [](CrashUploadApplication* application, std::string* reportHost) {
        KestoAppBase* app = GetApp();
        if (!app)
            return;
        application->productName = app->mProductName;
        application->versionText = app->mProductVersion;
        app->AddCrashReportFields(application->fields);
        *reportHost = app->GetCrashReportHost();
    };
    CrashReporter::Install(argc, argv, hooks);
}

} // namespace Kesto
