// The page's views of a run beside the picture: the figures now, and the
// frame control that takes the run back to any frame. Every figure is the
// program's (src/programs/web_main.cpp); this puts them into the table's
// words.

var slingshotViews = (function () {
  'use strict';

  var $ = function (id) { return document.getElementById(id); };
  var range, replaying = 0, closest = 1;

  // The words with their figures put in: a number with two decimals, as
  // the report writes its own, and a frame's number as it is.
  function said(words, figures) {
    return words.replace(/{(\w+)}/g, function (_, name) {
      var n = figures[name];
      return typeof n === 'number' ? n.toFixed(2) : n;
    });
  }

  return {
    setUp: function () {
      range = $('replay-frame');
      range.addEventListener('input', function () { slingshotViews.show(+range.value); });
      $('to-closest').addEventListener('click', function () { slingshotViews.show(range.value = closest); });
      $('leave-replay').addEventListener('click', function () {
        range.focus();
        slingshotViews.leave();
      });
    },
    // A frame's figures (web_main.cpp's order), at a pause, a step, the
    // report or a frame taken back.
    figures: function (n) {
      $('views').hidden = false;
      $('figures').textContent = said('{{view.figures}}', {
        frame: '' + n[0], frames: '625', v3: n[1], v2: n[2], distance: n[3], fraction: n[4], energy: n[5] });
      if (!replaying) {
        closest = n[6];
        range.max = n[0];
        range.value = n[0];
      }
    },
    // The run's picture and figures as they stood after frame `f`.
    show: function (f) {
      replaying = 1;
      $('leave-replay').hidden = false;
      _slingshot_page_take_back(f);
    },
    // The program's own picture and the run's figures again.
    leave: function () {
      if (!replaying) return;
      replaying = 0;
      $('leave-replay').hidden = true;
      _slingshot_page_take_back(0);
    },
    // The run may be taken back in a pause and at the report; the figures
    // are the last run's until the next one is paused or ends.
    follow: function (stage) {
      if (!range) return;
      $('replay').hidden = stage !== 'paused' && stage !== 'end';
      if (stage === 'question') $('views').hidden = true;
    },
  };
})();
