// The page's side of keeping runs (src/programs/web_main.cpp): the help
// panel, Save picture and Save table, and the table of the runs finished
// in this browser, kept on the device across reloads until cleared. The program hands over the table's
// header, each run's start and each run's row; the files come from its own
// code: the run's CSV as the render tool writes it, the screen's pixels,
// which the browser's own PNG encoder turns into the picture.
var slingshotRuns = (function () {
  'use strict';

  var storageKey = 'slingshot-runs';
  var header = '';          // the table's header, as the program wrote every table's before values were explored
  var exploredColumns = ''; // the columns a table of explored runs adds to it
  var unexploredRow = '';   // what a row of the shorter form takes to be one of the longer
  var scenario = '';   // the latest run's, for the files' names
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

  // Whether the column beside the picture is wide enough to hold the help.
  function roomBeside() {
    var side = byId('side');
    return side.getBoundingClientRect().left >= byId('picture').getBoundingClientRect().right &&
      side.clientWidth >= 288;
  }

  // Help opens in the column, where it can stay open while the run goes on,
  // or where there is no room there, over the picture until it is closed.
  // Either way it is a panel, not a modal dialog: opened modal, Firefox's
  // Orca says nothing of it, and on its close Chromium's reads out again
  // what the page's live region held meanwhile. The focus goes to Close;
  // Help again, Close or Esc in the panel closes it, and the focus goes
  // back to Help. Over the picture, a tap or click beside it closes it
  // too, and reaches nothing under it.
  function setUpHelp() {
    var panel = byId('help-panel'), button = byId('show-help');
    var place = function () { panel.classList.toggle('over', !roomBeside()); };
    button.addEventListener('click', function () {
      if (panel.open) return panel.close();
      place();
      panel.show();
      button.setAttribute('aria-expanded', 'true');
      byId('close-help').focus();
    });
    byId('close-help').addEventListener('click', function () { panel.close(); });
    panel.addEventListener('keydown', function (e) {
      if (e.key === 'Escape' && panel.open) {
        e.preventDefault();
        panel.close();
      }
    });
    panel.addEventListener('close', function () {
      button.setAttribute('aria-expanded', 'false');
      button.focus();
    });
    document.addEventListener('click', function (e) {
      if (!panel.open || !panel.classList.contains('over') || panel.contains(e.target)) return;
      e.preventDefault();
      e.stopPropagation();
      panel.close();
    }, true);
    window.addEventListener('resize', function () { if (panel.open) place(); });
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
    // Its click is not the page's: that would move the focus to the keys
    // field, away from the button just pressed.
    a.addEventListener('click', function (e) { e.stopPropagation(); });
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

  // The table is the device's, shared by every tab of the page: each row
  // has an identity and the time it ended, and Clear leaves the time it
  // cleared, so that what is stored and what a tab holds merge into one
  // table, in the order the runs ended, without bringing cleared rows back.
  // Each write merges with what is stored first; another tab's write comes
  // as a storage event.
  var kept = [];       // { id, at, row }, oldest first
  var clearedAt = 0;   // rows that ended before this were cleared
  var lasting = true;  // false while the storage refuses to keep the table

  // A row as runs_row makes it, of a run of the answers alone or, with
  // three columns more, of one that explores values; one stored without
  // its newline is given it.
  var number = '-?\\d+(\\.\\d+)?';
  var rowShape = new RegExp('^(up|down),(small|large),(slow|fast),' + number + ',(-?\\d+\\.\\d\\d,){4}(escapes|falls back)' +
                            '(,' + number + ',' + number + ',[a-z0-9 -]*)?$');
  function isLong(row) { return row.replace(/\n$/, '').split(',').length > 9; }
  // The table's rows as shown and saved: where any run explored values,
  // every row in the longer form, a run of the answers alone with m2's
  // mass 100 and a launch at exactly the escape speed, which it was.
  function tableRows() {
    var long = kept.some(function (r) { return isLong(r.row); });
    return kept.map(function (r) {
      return long && !isLong(r.row) ? r.row.replace(/\n$/, '') + unexploredRow + '\n' : r.row;
    });
  }
  function tableHeader() {
    return kept.some(function (r) { return isLong(r.row); }) ? header + exploredColumns : header;
  }

  function checkedRow(r) {
    if (!r || typeof r.row !== 'string' || typeof r.id !== 'string' || typeof r.at !== 'number') return null;
    var row = r.row.replace(/\n$/, '');
    return rowShape.test(row) ? { id: r.id, at: r.at, row: row + '\n' } : null;
  }

  // What is stored, checked: null where nothing of this table is.
  function readStored(text) {
    var stored = null;
    try {
      stored = JSON.parse(text || 'null');
    } catch (e) {
      return null;
    }
    // Rows of another table's shape are not this table's.
    if (!stored || stored.header !== header || !Array.isArray(stored.rows)) return null;
    var rows = stored.rows.map(function (r, i) {
      // Rows stored before they had an identity.
      return checkedRow(typeof r === 'string' ? { id: 'stored-' + i + '-' + r, at: 0, row: r } : r);
    }).filter(function (r) { return r; });
    return { rows: rows, clearedAt: typeof stored.cleared === 'number' ? stored.cleared : 0 };
  }

  function merge(stored) {
    if (!stored) return;
    clearedAt = Math.max(clearedAt, stored.clearedAt);
    var seen = {};
    kept.concat(stored.rows).forEach(function (r) { seen[r.id] = r; });
    kept = Object.keys(seen).map(function (id) { return seen[id]; })
      .filter(function (r) { return r.at >= clearedAt; })
      .sort(function (a, b) { return a.at - b.at || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0); });
  }

  function storedText() {
    try {
      return localStorage.getItem(storageKey);
    } catch (e) {
      return null;
    }
  }

  // Merges with what is stored, then stores the whole table. Where the
  // storage refuses (full, or refused to the page), the table says that it
  // lasts only for the visit, until a later write is taken.
  function store() {
    merge(readStored(storedText()));
    var note = byId('runs-kept');
    try {
      localStorage.setItem(storageKey, JSON.stringify({
        header: header, cleared: clearedAt,
        rows: kept.map(function (r) { return { id: r.id, at: r.at, row: r.row }; }),
      }));
      lasting = true;
      note.hidden = true;
    } catch (e) {
      if (lasting) {
        note.textContent = '{{page.runs_not_kept}}'.replace('{why}', e && e.name ? e.name : '{{page.storage_refused}}');
        note.hidden = false;
      }
      lasting = false;
    }
  }

  function newId() {
    var bytes = new Uint8Array(8);
    if (window.crypto && crypto.getRandomValues) crypto.getRandomValues(bytes);
    else for (var i = 0; i < bytes.length; i++) bytes[i] = Math.floor(Math.random() * 256);
    return Array.prototype.map.call(bytes, function (b) { return (b + 256).toString(16).slice(1); }).join('');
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
    tableRows().forEach(addRowToTable);
    var long = tableHeader() !== header;
    document.querySelectorAll('#runs-table .explored').forEach(function (th) { th.hidden = !long; });
    var none = kept.length === 0;
    byId('runs-table').hidden = none;
    byId('no-runs').hidden = !none;
    byId('save-runs').disabled = none;
    byId('clear-runs').disabled = none;
  }

  function saveRuns() {
    download(new Blob([tableHeader() + '\n' + tableRows().join('')], { type: 'text/csv' }), 'slingshot-runs.csv');
  }

  function clearRuns() {
    // Every row this tab has seen ended before now; one that ends in
    // another tab at the same moment may go with them.
    clearedAt = Date.now() + 1;
    kept = [];
    store();
    showRuns();
  }

  // Another tab has stored the table, or the storage was emptied.
  function heard(event) {
    if (event.key !== storageKey && event.key !== null) return;
    if (event.newValue === null) {
      clearedAt = Date.now() + 1;
      kept = [];
    } else {
      merge(readStored(event.newValue));
    }
    showRuns();
  }

  function setUp() {
    if (ready) return;
    ready = true;
    showHelpText('{{page_help}}');
    setUpHelp();
    byId('save-picture').addEventListener('click', savePicture);
    byId('save-table').addEventListener('click', saveTable);
    byId('save-runs').addEventListener('click', saveRuns);
    byId('clear-runs').addEventListener('click', clearRuns);
    merge(readStored(storedText()));
    window.addEventListener('storage', heard);
    // A storage event can be missed (WebKitGTK gives a reloaded page none):
    // a tab that comes back into use reads the table again.
    var again = function () {
      merge(readStored(storedText()));
      showRuns();
    };
    window.addEventListener('focus', again);
    document.addEventListener('visibilitychange', again);
    showRuns();
  }

  return {
    // The help comes with the page (put in by the build from the
    // program's own help, tools/page_words.py); the table's header from
    // the program.
    // They are set up once the program has shown its first question: the
    // help's elements and the stored table (the device's storage, read
    // for the first time) would hold it up by some milliseconds.
    setUp: function (runsHeader, explored, unexplored) {
      header = runsHeader;
      exploredColumns = explored;
      unexploredRow = unexplored;
      setTimeout(setUp, 0);
    },
    runStarted: function (name) {
      scenario = name;
      byId('save-table').disabled = false;
    },
    runEnded: function (row) {
      setUp();
      var ended = { id: newId(), at: Math.max(Date.now(), clearedAt), row: row };
      kept.push(ended);
      store();
      showRuns();
    },
  };
})();
