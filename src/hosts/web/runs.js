// The page's side of keeping runs (src/programs/web_main.cpp): the help
// panel, Save picture and Save table, and the table of the visit's runs,
// kept on the device across reloads. The program hands over the table's
// header, each run's start and each run's row; the files come from its own
// code: the run's CSV as the render tool writes it, the screen's pixels,
// which the browser's own PNG encoder turns into the picture.
var slingshotRuns = (function () {
  'use strict';

  var storageKey = 'slingshot-runs';
  var header = '';
  var scenario = '';   // the latest run's, for the files' names
  var rows = [];       // the table's rows as the program made them, each ended by a newline
  var ready = false;

  function byId(id) { return document.getElementById(id); }

  // ---- the help panel ----

  // The help's Markdown as the program makes it: "#### heading" and "- item".
  function showHelpText(markdown) {
    var box = byId('help-text');
    box.textContent = '';
    var list = null;
    markdown.split('\n').forEach(function (line) {
      if (line.indexOf('#### ') === 0) {
        var h = document.createElement('h3');
        h.textContent = line.slice(5);
        box.appendChild(h);
        list = null;
      } else if (line.indexOf('- ') === 0) {
        if (!list) {
          list = document.createElement('ul');
          box.appendChild(list);
        }
        var item = document.createElement('li');
        item.textContent = line.slice(2);
        list.appendChild(item);
      }
    });
  }

  function setUpHelp() {
    var panel = byId('help-panel');
    byId('show-help').addEventListener('click', function () {
      if (panel.showModal) panel.showModal();
      else panel.setAttribute('open', '');
    });
    byId('close-help').addEventListener('click', function () {
      if (panel.close) panel.close();
      else panel.removeAttribute('open');
    });
    panel.addEventListener('close', function () { byId('show-help').focus(); });
  }

  // ---- saving ----

  function twoDigits(n) { return (n < 10 ? '0' : '') + n; }

  // As the window names its files: slingshot-2026-05-04-093000-up-small-slow-m0.
  function fileStem() {
    var d = new Date();
    return 'slingshot-' + d.getFullYear() + '-' + twoDigits(d.getMonth() + 1) + '-' + twoDigits(d.getDate()) + '-' +
      twoDigits(d.getHours()) + twoDigits(d.getMinutes()) + twoDigits(d.getSeconds()) +
      (scenario ? '-' + scenario : '');
  }

  function download(blob, name) {
    var a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function () { URL.revokeObjectURL(a.href); }, 10000);
  }

  function savePicture() {
    var at = _slingshot_page_screen_rgba();
    var width = 640, height = 480;
    var c = document.createElement('canvas');
    c.width = width;
    c.height = height;
    var pixels = new Uint8ClampedArray(HEAPU8.buffer, at, width * height * 4).slice();
    c.getContext('2d').putImageData(new ImageData(pixels, width, height), 0, 0);
    var name = fileStem() + '.png';
    c.toBlob(function (blob) { download(blob, name); }, 'image/png');
  }

  function saveTable() {
    var csv = UTF8ToString(_slingshot_page_run_csv());
    if (csv) download(new Blob([csv], { type: 'text/csv' }), fileStem() + '.csv');
  }

  // ---- the table of runs ----

  function store() {
    try {
      localStorage.setItem(storageKey, JSON.stringify({ header: header, rows: rows }));
    } catch (e) {
      // No storage (a private window's may be full or refused): the
      // table lasts for the visit only.
    }
  }

  function restore() {
    try {
      var kept = JSON.parse(localStorage.getItem(storageKey) || 'null');
      // Rows of another table's shape are not this table's.
      if (kept && kept.header === header && Array.isArray(kept.rows)) {
        rows = kept.rows.filter(function (r) { return typeof r === 'string' && r.split(',').length === 9; });
      }
    } catch (e) {
      rows = [];
    }
  }

  function addRowToTable(row) {
    var tr = document.createElement('tr');
    row.replace(/\n$/, '').split(',').forEach(function (cell, i) {
      var td = document.createElement(i === 0 ? 'th' : 'td');
      if (i === 0) td.setAttribute('scope', 'row');
      td.textContent = cell;
      tr.appendChild(td);
    });
    byId('runs-table').tBodies[0].appendChild(tr);
  }

  function showRuns() {
    var body = byId('runs-table').tBodies[0];
    body.textContent = '';
    rows.forEach(addRowToTable);
    var none = rows.length === 0;
    byId('runs-table').hidden = none;
    byId('no-runs').hidden = !none;
    byId('save-runs').disabled = none;
    byId('clear-runs').disabled = none;
  }

  function saveRuns() {
    download(new Blob([header + '\n' + rows.join('')], { type: 'text/csv' }), 'slingshot-runs.csv');
  }

  function clearRuns() {
    rows = [];
    store();
    showRuns();
  }

  function setUp() {
    if (ready) return;
    ready = true;
    showHelpText(typeof slingshotHelp === 'string' ? slingshotHelp : '');
    setUpHelp();
    byId('save-picture').addEventListener('click', savePicture);
    byId('save-table').addEventListener('click', saveTable);
    byId('save-runs').addEventListener('click', saveRuns);
    byId('clear-runs').addEventListener('click', clearRuns);
    restore();
    showRuns();
  }

  return {
    // The help comes with the page (slingshotHelp, put in by the build
    // from the program's own help); the table's header from the program.
    // They are set up once the program has shown its first question: the
    // help's elements and the stored table (the device's storage, read
    // for the first time) would hold it up by some milliseconds.
    setUp: function (runsHeader) {
      header = runsHeader;
      setTimeout(setUp, 0);
    },
    runStarted: function (name) {
      scenario = name;
      byId('save-table').disabled = false;
    },
    runEnded: function (row) {
      setUp();
      rows.push(row);
      store();
      showRuns();
    },
  };
})();
