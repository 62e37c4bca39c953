/*
 * Runs the game; GameApp::Run's result becomes the exit status.
 */
#include "app/GameApp.h"

int main(int argc, char** argv) {
  GameApp app;
  return app.Run(GameApp::ParseOptions(argc, argv));
}
