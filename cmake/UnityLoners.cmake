# Library sources that compile on their own rather than in a unit of ten:
# each keeps a file-local name (a helper, a constant, an enumerator) that
# another source of its library also defines. Rename the name to take a
# source off the list; a source whose unit fails with "redefinition of" goes
# on it.
set(TOVIK_UNITY_LONERS
  Quendal/src/Animation/SkeletalAnimation/SkeletonActorParsing.cpp
  Quendal/src/Graphics/Fonts/TextRenderer.cpp
  Quendal/src/Graphics/GUI/Widget_IconList.cpp
  Quendal/src/Graphics/GUI/Widget_ScoreCounter.cpp
  Quendal/src/Graphics/GUI/Widget_ScrollableSet.cpp
  Quendal/src/Graphics/GUI/Widget_SlideWheel.cpp
  Quendal/src/Graphics/GUI/Widget_Slider.cpp
  Quendal/src/Graphics/GUI/Widget_TimedButton.cpp
  Quendal/src/Graphics/Particles/ParticleEmitter.cpp
  Quendal/src/Graphics/Particles/RibbonParticleSet.cpp
  Quendal/src/ScreenManagement/Transition_Wipe.cpp
  platforms/desktop/Classes/TovikGameViewControllerMessages.cpp
  platforms/desktop/Classes/TovikGameViewControllerSocial.cpp
  src/Data/PlayerDataSerializer.cpp
  src/Flow/ScreenSettings.cpp
  src/Flow/Screen_Game.cpp
  src/Flow/Screen_GameDisplay.cpp
  src/Flow/Screen_GameTransition.cpp
  src/Flow/Screen_PuppetShow.cpp
  src/Interactive/Door.cpp
  src/Interactive/Floater.cpp
  src/Interactive/FluidConverter.cpp
  src/Interactive/InteractiveObjectProperties.cpp
  src/Interactive/InteractiveObjectVacuum.cpp
  src/Interactive/Pipe.cpp
  src/Interactive/PipeGeometry.cpp
  src/Interactive/Spout.cpp
  src/Interactive/SpoutIntake.cpp
  src/Screens/Screen_Collectibles.cpp
  src/Screens/Screen_DebugMenu.cpp
  src/Screens/Screen_Hub.cpp
  src/Screens/Screen_LevelSelect.cpp
  src/Screens/Screen_MainMenu.cpp
  src/Screens/Screen_MenuOverlay.cpp
  src/Screens/Screen_Settings.cpp
  src/Screens/Screen_SettingsBackground.cpp
  src/Screens/Screen_SettingsProfile.cpp
  src/Screens/Screen_SettingsReset.cpp
  src/Screens/Screen_WorldSelect.cpp
  src/Screens/Screen_ZorbDownload.cpp
  src/World/WorldPools.cpp)

# Test sources that compile on their own for the same reason: a fixture,
# scene, helper or constant under a name that another source of its test
# binary also uses. None does today; a test whose unit fails with
# "redefinition of" or "ambiguous" goes here until its name is its own.
set(TOVIK_TEST_UNITY_LONERS
)
