// The page's Explore panel (src/programs/web_main.cpp): a field and a
// slider for each of the four start values, applied from the next run; the
// page's address, which sets them and the four answers; and Copy link. The
// program checks every value and says why one is refused.
var slingshotExplore = (function () {
  'use strict';

  // The four start values, in the program's order (every_start_value).
  var names = ['m2-angle', 'launch-speed', 'm2-mass', 'm3-mass'];
  var given = {};      // name: the value's text, for those set
  var answers = '';    // the latest dialog's, "nyyy"; '' before one

  function byId(id) { return document.getElementById(id); }
  function part(name, which) { return byId('explore-' + name + which); }

  // Shown under the panel's buttons and said, the caption left to the
  // program's words.
  function status(text) {
    byId('explore-said').textContent = text;
    slingshotPage.say(text, 'aside');
  }

  // Takes a value as typed, or clears it with '': the program's, or its
  // refusal, shown beside the field and said; the value the runs start
  // with then stays as it was, and the refused text in the field, to be
  // put right. The text goes to the program in room it gives, ended by NUL.
  function take(name, text, quiet) {
    text = text.trim();
    var bytes = new TextEncoder().encode(text), room = _slingshot_page_text_room(bytes.length + 1);
    HEAPU8.set(bytes, room);
    HEAPU8[room + bytes.length] = 0;
    var why = UTF8ToString(_slingshot_page_explore(names.indexOf(name), room)), input = part(name, '');
    part(name, '-said').textContent = why;
    input.value = text;
    if (why) {
      input.setAttribute('aria-invalid', 'true');
      if (!quiet) status(why + '.');
      return why;
    }
    input.removeAttribute('aria-invalid');
    if (text) given[name] = text;
    else delete given[name];
    // An empty field's slider where the answers' value stands.
    var slider = part(name, '-slider');
    slider.value = text || slider.defaultValue;
    showLink();
    if (!quiet) status((text ? '{{page.explore_set}}' : '{{page.explore_unset}}').replace('{name}', name).replace('{value}', text));
  }

  function showLink() {
    var parts = names.filter(function (n) { return n in given; })
      .map(function (n) { return n + '=' + encodeURIComponent(given[n]); });
    if (answers) parts.push('answers=' + answers);
    byId('link').value = location.href.replace(/#.*$/, '') + (parts.length ? '#' + parts.join('&') : '');
  }

  function copyLink() {
    showLink();
    var text = byId('link').value;
    var select = function () {
      byId('link').select();
      status('{{page.link_to_copy}}'.replace('{link}', text));
    };
    if (navigator.clipboard) {
      navigator.clipboard.writeText(text).then(function () { status('{{page.link_copied}}'.replace('{link}', text)); },
                                               select);
    } else {
      select();
    }
  }

  // The address: each value it sets, and, as the page opens, the answers
  // it gives (typed then as the questions come); a bad one is refused and
  // said, the rest applied.
  function readAddress(opening) {
    var refused = [];
    new URLSearchParams(location.hash.slice(1)).forEach(function (value, name) {
      if (name === 'answers') {
        if (!opening) return;
        if (/^[yn]{4}$/i.test(value)) {
          Array.from(value.toLowerCase()).forEach(function (c) {
            slingshotPage.press([c.charCodeAt(0)], false);
            slingshotPage.press([13], false);
          });
        } else {
          refused.push('{{page.answers_refused}}'.replace('{given}', value));
        }
      } else if (names.indexOf(name) >= 0) {
        var why = take(name, value, true);
        if (why) refused.push(why);
      }
    });
    if (refused.length) status('{{page.link_refused}}'.replace('{refused}', refused.join('; ')));
  }

  return {
    // Once the program is there to check the values; before its first run.
    setUp: function () {
      names.forEach(function (name) {
        var field = part(name, ''), slider = part(name, '-slider');
        field.addEventListener('change', function () { take(name, field.value); });
        slider.addEventListener('input', function () { take(name, slider.value, true); });
        slider.addEventListener('change', function () { take(name, slider.value); });
      });
      byId('explore-clear').addEventListener('click', function () {
        names.forEach(function (name) { take(name, '', true); });
        status('{{page.explore_all_unset}}');
      });
      byId('copy-link').addEventListener('click', copyLink);
      window.addEventListener('hashchange', function () { readAddress(false); });
      readAddress(true);
      showLink();
    },
    answered: function (letters) {
      answers = letters;
      if (byId('link')) showLink();
    },
  };
})();
