// Runs inside the game's module before main. The data folder (/data) lives in IndexedDB:
// it is loaded before main starts, and written back after every change (WebApp.cpp calls
// Module.velmoraPersist), so progress survives a reload and a closed tab.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('velmora-data');
  function load() {
    FS.syncfs(true, function (err) {
      // Without IndexedDB (some private windows) the game still runs; progress stays in
      // memory until the page closes.
      if (err) console.warn('[warning] saved data could not be read: ' + err);
      removeRunDependency('velmora-data');
    });
  }
  // One page at a time owns the folder, as one program does on the desktop: a second tab
  // would write its older copy over the first one's progress. The lock is held while the
  // page lives; a reloading page gets a moment for the old one to let go.
  if (!navigator.locks || !navigator.locks.request) {
    load();
    return;
  }
  var wait = new AbortController();
  var timer = setTimeout(function () { wait.abort(); }, 3000);
  navigator.locks.request('velmora-data', { signal: wait.signal }, function () {
    clearTimeout(timer);
    load();
    return new Promise(function () {});
  }).catch(function () {
    if (Module.velmoraBusy) Module.velmoraBusy();
  });
});

(function () {
  var busy = false;
  var again = false;
  function round() {
    busy = true;
    FS.syncfs(false, function (err) {
      if (err) console.warn('[warning] saved data could not be written: ' + err);
      if (again) {
        again = false;
        round();
      } else {
        busy = false;
      }
    });
  }
  Module.velmoraPersist = function () {
    if (busy) again = true;
    else round();
  };
  // True while a change has not yet reached IndexedDB.
  Module.velmoraPersisting = function () {
    return busy;
  };
})();
