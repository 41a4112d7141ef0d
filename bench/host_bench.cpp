// The cost of a host call through the Java bridge: a call that takes fresh class and activity handles
// (as interstitial requests do) against one on handles held for the bridge's life (as rewarded-video
// requests do). The activity is a plain java.util.ArrayList and the method its clear(), so the time
// is the bridge's own.

#include <cstdio>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/java_bridge.h"
#include "engine/platform/jni_host.h"
#include "ratio_reporter.h"

namespace {

engine::JniHost* g_host = nullptr;

void BM_HostCallFreshHandles(benchmark::State& state) {
    for (auto _ : state) g_host->call("clear");
}

void BM_HostCallHeldHandles(benchmark::State& state) {
    auto activity = g_host->open_activity();
    for (auto _ : state) activity->call("clear");
}

BENCHMARK(BM_HostCallFreshHandles);
BENCHMARK(BM_HostCallHeldHandles);

}  // namespace

int main(int argc, char** argv) {
    engine::log::set_stderr_enabled(false);
    engine::java::start_vm({"-Djava.class.path=" MOTO_JAVA_CLASSES, "-Xrs"});
    JNIEnv* env = engine::java::env();
    jclass list_class = env->FindClass("java/util/ArrayList");
    jobject list = env->NewObject(list_class, env->GetMethodID(list_class, "<init>", "()V"));
    jclass player = env->FindClass(engine::JniHost::kPlayerClass);
    if (!list || !player) {
        std::fprintf(stderr, "host_bench: the player class is not on the class path\n");
        return 1;
    }
    env->SetStaticObjectField(
        player, env->GetStaticFieldID(player, engine::JniHost::kActivityField, engine::JniHost::kActivityType), list);

    engine::Engine e;
    g_host = static_cast<engine::JniHost*>(&e.add_subsystem(std::make_unique<engine::JniHost>(e)));
    return bench_support::run_with_ratios(
        argc, argv, {{"host call, fresh handles / held handles", "BM_HostCallFreshHandles", "BM_HostCallHeldHandles"}});
}
