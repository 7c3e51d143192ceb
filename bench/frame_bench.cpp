// A whole frame of each measured scene (bench/frame_scenes.h), logic and drawing, on SDL's
// dummy drivers: the time the frame functions take, beside the turning path's benchmark.
// The clock does not sleep, so only the work of a frame is timed. Demo two's disc comes to
// rest after about 300 frames and is then drawn where it stopped, at the same cost.
#include <SDL/SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "app/app.h"
#include "bench/frame_scenes.h"

namespace {

const int QUEUED_FRAMES = 100000;  // pen records queued for the turned square

void WholeFrame(benchmark::State& state) {
  const char* scene = FRAME_SCENES[state.range(0)];
  state.SetLabel(scene);
  AppLoop loop = {};
  if (!FrameSceneStart(&loop, scene, QUEUED_FRAMES)) {
    state.SkipWithError("the program did not start");
    return;
  }
  for (auto _ : state) FrameSceneFrame(&loop);
  AppShutdown(&loop);
}

}  // namespace

BENCHMARK(WholeFrame)->DenseRange(0, FRAME_SCENE_COUNT - 1)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  if (chdir(TAPWISE_RUN_DIR) != 0 || SDL_Init(APP_SDL_FLAGS) != 0) {
    std::printf("cannot start SDL in %s\n", TAPWISE_RUN_DIR);
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
