/*
 * Hands out the registered service component, or a local object that is never signed in and at
 * most logs a request. IStoreServices.cpp defines the same three static functions, so a program
 * links one of the two files.
 */
#include "LocalStoreServices.h"

#include "platform/core/Log.h"

namespace vm {

IStoreServices& IStoreServices::Current() {
    if (auto* c = registered_.Get())
        if (auto* s = dynamic_cast<IStoreServices*>(c)) return *s;
    // Built on first use and kept until exit, so the returned reference stays valid.
    static LocalStoreServices local;
    return local;
}

void IStoreServices::Register(Component* implementation) {
    registered_ = Ref<Component>(implementation);
}

void IStoreServices::Unregister(Component* implementation) {
    if (registered_.Get() == implementation) registered_.Reset();
}

void LocalStoreServices::SignIn() {
    Log::Debug("Game services: not signed in (no service in this build)");
}
void LocalStoreServices::ShowAchievementsUI() {
    Log::Debug("Game services: not signed in");
}
void LocalStoreServices::ShowLeaderboardUI() {
    Log::Debug("Game services: not signed in");
}
void LocalStoreServices::WriteCloudData() {
    Log::Debug("Authentication is Reuqired for Writing...");
}

}  // namespace vm
