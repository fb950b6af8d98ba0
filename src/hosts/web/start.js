// Set up once, before the program starts; keys pressed while it is still
// starting are kept for it.
if (typeof document !== 'undefined' && document.getElementById('screen')) {
  slingshotPage.setUp();
  slingshotSound.setUp();
}

if (typeof Module !== 'undefined') {
  Module['onRuntimeInitialized'] = function () { slingshotPage.started(); };
  // A fault in the program (it has none known) would otherwise leave a
  // page that silently takes no keys.
  Module['onAbort'] = function () { slingshotFailed(); };
}
