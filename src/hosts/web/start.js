// Set up once, before the program starts; keys pressed while it is still
// starting are kept for it.
if (typeof document !== 'undefined' && document.getElementById('screen')) {
  slingshotPage.setUp();
  slingshotSound.setUp();
  slingshotViews.setUp();
}

if (typeof Module !== 'undefined') {
  // The Explore panel and the page's address once the program can check
  // their values, before its first run.
  Module['onRuntimeInitialized'] = function () {
    slingshotPage.started();
    if (typeof document !== 'undefined' && document.getElementById('explore')) slingshotExplore.setUp();
  };
  // A fault in the program (it has none known) would otherwise leave a
  // page that silently takes no keys.
  Module['onAbort'] = function () { slingshotFailed(); };
}
