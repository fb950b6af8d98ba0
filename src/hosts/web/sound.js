// The run's sound: the samples the program makes (src/sound), played by
// Web Audio while the page's Sound button is pressed. It is off at first
// and kept so for the visit; browsers let sound start only after a gesture
// on the page, so the audio context is made or resumed on one. The samples
// go to a worklet on the audio thread, which plays them one after the
// other (a twentieth of a second of silence first when it had run dry) and
// drops what comes while a quarter of a second is queued, so that the sound
// keeps pace with the picture. A fast run's frames go to it three at a
// time, a twentieth of a second, as each hand-over costs the page more than
// the samples themselves. Where there is no worklet (a page served over
// plain HTTP), each part is scheduled as a buffer of its own.
var slingshotSound = (function () {
  'use strict';

  var storageKey = 'slingshot-sound', rate = 0; // samples a second, as the program says
  var on = false, audio = null, worklet = null, next = 0, toggle = null;
  var pending = new Float32Array(0), pendingCount = 0; // what is yet to be handed on, reused

  var player = 'registerProcessor("slingshot-sound", class extends AudioWorkletProcessor {' +
    'constructor() { super(); this.parts = []; this.at = 0; this.queued = 0;' +
    '  this.port.onmessage = (e) => {' +
    '    if (this.queued > sampleRate / 4) return;' +
    '    if (this.queued === 0) this.add(new Float32Array(sampleRate / 20));' +
    '    this.add(e.data); }; }' +
    'add(part) { this.parts.push(part); this.queued += part.length; }' +
    'process(inputs, outputs) { const out = outputs[0][0];' +
    '  for (let i = 0; i < out.length;) { const part = this.parts[0];' +
    '    if (!part) { out.fill(0, i); break; }' +
    '    const n = Math.min(out.length - i, part.length - this.at);' +
    '    out.set(part.subarray(this.at, this.at + n), i);' +
    '    i += n; this.at += n; this.queued -= n;' +
    '    if (this.at === part.length) { this.parts.shift(); this.at = 0; } }' +
    '  return true; } });';

  function stored() {
    try { return window.sessionStorage.getItem(storageKey) === 'on'; } catch (e) { return false; }
  }
  function store() {
    try { window.sessionStorage.setItem(storageKey, on ? 'on' : 'off'); } catch (e) { /* not kept */ }
  }

  // On a gesture: the context made (or resumed) if the sound is on.
  function wake() {
    if (!on || !rate) return;
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!audio && Context) {
      audio = new Context({ sampleRate: rate });
      if (audio.audioWorklet && window.AudioWorkletNode) {
        // A data: address, as a page opened from a file has no origin that a
        // blob: address of its own would be loaded from.
        audio.audioWorklet.addModule('data:text/javascript,' + encodeURIComponent(player)).then(function () {
          worklet = new AudioWorkletNode(audio, 'slingshot-sound', { numberOfInputs: 0, outputChannelCount: [1] });
          worklet.connect(audio.destination);
        }).catch(function () { /* each part a buffer of its own */ });
      }
    }
    if (audio && audio.state === 'suspended') audio.resume().catch(function () {});
  }

  function set(value) {
    on = value;
    toggle.setAttribute('aria-pressed', on ? 'true' : 'false');
    store();
    if (on) wake();
    else if (audio) audio.suspend().catch(function () {});
  }

  function setUp() {
    toggle = document.getElementById('sound');
    if (!toggle) return;
    toggle.addEventListener('click', function () { set(!on); });
    ['keydown', 'pointerdown', 'touchend'].forEach(function (name) {
      document.addEventListener(name, wake, { capture: true, passive: true });
    });
    set(stored());
  }

  // Whether samples played now would be heard. While not, none are made,
  // and those kept to be handed on together are dropped, as they would
  // come late.
  function heard() {
    if (on && audio && audio.state === 'running') return true;
    pendingCount = 0;
    return false;
  }

  // count samples, 16-bit, at samples in the program's memory; more when
  // the next are due within a display refresh.
  function play(samples, count, more) {
    if (!heard()) return;
    if (pendingCount + count > pending.length) {
      var grown = new Float32Array(Math.max(pendingCount + count, rate / 10));
      grown.set(pending.subarray(0, pendingCount));
      pending = grown;
    }
    for (var i = 0, at = samples >> 1; i < count; ++i) pending[pendingCount++] = HEAP16[at + i] / 32768;
    if (more && pendingCount < rate / 20) return;
    var part = pending.slice(0, pendingCount);
    pendingCount = 0;
    if (worklet) {
      worklet.port.postMessage(part, [part.buffer]);
      return;
    }
    var now = audio.currentTime;
    if (next < now) next = now + 0.05;
    if (next - now > 0.25) return;
    var buffer = audio.createBuffer(1, part.length, rate);
    buffer.copyToChannel(part, 0);
    var source = audio.createBufferSource();
    source.buffer = buffer;
    source.connect(audio.destination);
    source.start(next);
    next += part.length / rate;
  }

  return { setUp: setUp, play: play, heard: heard, isOn: function () { return on; }, rate: function (r) { rate = r; } };
})();
