// The page: the start-up dialogs drawn from their templates and answered
// through the program's own dialog logic (the module's WebRun), then the room
// on a canvas, stepped in slices of the animation frame so the page stays
// responsive. Nothing is fetched: the module is inside caloria-web.js.
"use strict";

(function () {
  const unitX = 1.75; // pixels per horizontal dialog unit
  const unitY = 2.0;  // pixels per vertical dialog unit
  const sliceMs = 12; // steps run per animation frame, for at most this long
  const keyCodes = { U: 0x55, D: 0x44, S: 0x53 };

  const $ = (id) => document.getElementById(id);
  let Module = null;
  let run = null;
  let running = false;
  let stopAfter = 0;
  let lastFigures = 0;

  function showMessage(text) {
    $("message").textContent = text || "";
  }

  function appendConsole() {
    const lines = run.takeLines();
    if (lines) {
      const box = $("console");
      box.textContent += lines;
      box.scrollTop = box.scrollHeight;
    }
  }

  // ---- Start-up: the dialogs as forms ----

  function renderDialogs() {
    const described = JSON.parse(run.dialogs());
    const columns = new Map(described.columns.map((c) => [c.valueId, c]));
    const holder = $("dialogs");
    holder.textContent = "";
    for (const d of described.dialogs) holder.appendChild(renderDialog(d, columns));
    if (described.message) showMessage(described.message);
  }

  function place(el, c) {
    el.style.left = c.x * unitX + "px";
    el.style.top = c.y * unitY + "px";
    el.style.width = c.w * unitX + "px";
    if (c.kind !== "list") el.style.height = c.h * unitY + "px";
    return el;
  }

  function renderDialog(d, columns) {
    const box = document.createElement("fieldset");
    box.className = "dialog";
    box.id = "dialog" + d.id;
    const legend = document.createElement("legend");
    legend.textContent = d.caption;
    box.appendChild(legend);
    const face = document.createElement("div");
    face.className = "face";
    face.style.width = d.width * unitX + "px";
    face.style.height = d.height * unitY + "px";
    box.appendChild(face);
    for (const c of d.controls) {
      // OK is the page's Start: it confirms every dialog in the loop's order.
      if (c.id === 1 && c.kind === "button") continue;
      const name = "c" + d.id + "_" + c.id;
      if (c.kind === "static") {
        const column = columns.get(c.id);
        if (column) {
          // A coefficient: typed within its column's limits, or stepped by
          // its buttons.
          const input = place(document.createElement("input"), c);
          input.type = "number";
          input.className = "typed";
          input.id = name;
          input.min = column.lower;
          input.max = column.upper;
          input.step = "any";
          input.value = c.text;
          input.title = column.label + ": " + column.lower + " to " + column.upper;
          input.style.width = Math.max(c.w, 40) * unitX + "px";
          input.style.left = (c.x - 8) * unitX + "px";
          input.style.height = "22px";
          input.addEventListener("change", () => {
            const value = Number(input.value);
            if (input.value === "" || !run.enterValue(c.id, value)) {
              showMessage(column.label + " must lie within " + column.lower + " and " + column.upper + ".");
            } else {
              showMessage("");
            }
            renderDialogs();
          });
          face.appendChild(input);
        } else {
          const span = place(document.createElement("span"), c);
          span.textContent = c.text;
          span.id = name;
          face.appendChild(span);
        }
      } else if (c.kind === "edit") {
        const input = place(document.createElement("input"), c);
        input.type = "text";
        input.className = "typed";
        input.id = name;
        input.value = c.text;
        input.addEventListener("change", () => run.setText(d.id, c.id, input.value));
        face.appendChild(input);
      } else if (c.kind === "list") {
        const select = place(document.createElement("select"), c);
        select.id = name;
        c.entries.forEach((text, i) => {
          const option = document.createElement("option");
          option.value = i;
          option.textContent = text;
          select.appendChild(option);
        });
        select.selectedIndex = c.selection;
        select.addEventListener("change", () => {
          run.choose(d.id, c.id, select.selectedIndex);
          renderDialogs();
        });
        face.appendChild(select);
      } else if (c.kind === "radio" || c.kind === "check") {
        const label = place(document.createElement("label"), c);
        const input = document.createElement("input");
        input.type = c.kind === "radio" ? "radio" : "checkbox";
        input.name = c.kind === "radio" ? "group" + d.id : name;
        input.id = name;
        input.checked = !!c.checked;
        label.appendChild(input);
        label.appendChild(document.createTextNode(" " + c.text));
        label.style.width = "auto";
        input.addEventListener("click", (event) => {
          if (d.id === 125 && c.id === 1013) {
            // "Saved state" loads the file the user picks.
            event.preventDefault();
            $("stateFile").click();
            return;
          }
          run.click(d.id, c.id);
          appendConsole();
          renderDialogs();
        });
        face.appendChild(label);
      } else {
        const button = place(document.createElement("button"), c);
        button.type = "button";
        button.id = name;
        button.textContent = c.text;
        button.addEventListener("click", () => {
          run.click(d.id, c.id);
          appendConsole();
          renderDialogs();
        });
        face.appendChild(button);
      }
    }
    return box;
  }

  async function loadStateFile(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    Module.FS.writeFile("State.dat", bytes);
    run.click(125, 1013);
    const loaded = run.noteLoad();
    const lines = run.takeLines();
    $("console").textContent += lines;
    showMessage(loaded ? "" : "The state file " + file.name + " did not load.\n" + lines);
    renderDialogs();
  }

  function start() {
    // Counts typed but not yet confirmed by a change event.
    for (const input of document.querySelectorAll("#dialogs input[type=text]")) input.dispatchEvent(new Event("change"));
    const seedText = $("seed").value.trim();
    const seed = seedText === "" ? -1 : Number(seedText);
    if (seedText !== "" && !(Number.isInteger(seed) && seed >= 0 && seed <= 4294967295)) {
      showMessage("The seed is a whole number from 0 to 4294967295.");
      return;
    }
    stopAfter = Number($("stopAfter").value) || 0;
    const problem = run.start(seed);
    appendConsole();
    if (problem) {
      showMessage(problem);
      renderDialogs();
      return;
    }
    $("startup").hidden = true;
    $("run").hidden = false;
    draw();
    showFigures();
    setRunning(stopAfter === 0 || run.stepsRun() < stopAfter);
    requestAnimationFrame(frame);
  }

  // ---- The run ----

  const canvas = () => $("room");
  let image = null;

  function draw() {
    const w = run.roomWidth(), h = run.roomHeight();
    const c = canvas();
    if (c.width !== w || c.height !== h) {
      c.width = w;
      c.height = h;
      c.style.width = w + "px";
      c.style.height = h + "px";
    }
    if (!image) image = c.getContext("2d").createImageData(w, h);
    image.data.set(run.room());
    c.getContext("2d").putImageData(image, 0, 0);
  }

  function fmt(v, digits) {
    return typeof v === "number" && isFinite(v) ? v.toFixed(digits) : "–";
  }

  function showFigures() {
    const f = JSON.parse(run.figures());
    let text = "Steps " + f.steps + "   balls " + f.balls + "   seed " + f.seed + "   air " + fmt(f.airTemperature, 5) +
      "   buoyancy " + fmt(f.buoyancy, 1);
    if (f.sample) {
      const s = f.sample;
      text += "\nSample at step " + s.step + ": mean temperature " + fmt(s.tMean, 3) + " (" + fmt(s.tMin, 2) + " to " +
        fmt(s.tMax, 2) + ", sd " + fmt(s.tStd, 3) + ")   rms speed " + fmt(s.rmsSpeed, 2) + "   max speed " +
        fmt(s.maxSpeed, 2) + "   circulation " + fmt(s.circulation, 3) + "   heat height " + fmt(s.heatHeight, 1);
    }
    $("figures").textContent = text;
    $("figures").dataset.steps = f.steps;
    lastFigures = performance.now();
  }

  function setRunning(on) {
    running = on;
    $("runPause").textContent = on ? "Pause" : "Run";
    $("status").textContent = on ? "running" : "paused at step " + run.stepsRun();
    $("status").dataset.state = on ? "running" : "paused";
  }

  function download(bytes, name, type) {
    const url = URL.createObjectURL(new Blob([bytes], { type: type }));
    const a = document.createElement("a");
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }

  function afterSteps(save) {
    appendConsole();
    if (save === "ok") {
      download(Module.FS.readFile("State.dat"), "State.dat", "application/octet-stream");
      $("status").dataset.saved = String(run.stepsRun());
    } else if (save) {
      $("console").textContent += "caloria: " + save + "\n";
    }
  }

  function frame() {
    if (running) {
      const begin = performance.now();
      let save = "";
      do {
        const served = run.steps(1);
        if (served) save = served;
        if (stopAfter && run.stepsRun() >= stopAfter) {
          setRunning(false);
          break;
        }
      } while (performance.now() - begin < sliceMs);
      draw();
      afterSteps(save);
      if (!running || performance.now() - lastFigures > 250) showFigures();
    }
    requestAnimationFrame(frame);
  }

  function save() {
    run.key(keyCodes.S);
    if (!running) {
      // The save is served at its place in a step: a paused run runs that step.
      afterSteps(run.steps(1));
      draw();
      showFigures();
      setRunning(false);
    }
  }

  function report() {
    return run.report();
  }

  function onKey(event) {
    if (!run || !run.started() || event.ctrlKey || event.altKey || event.metaKey) return;
    if (event.target && /^(INPUT|SELECT|TEXTAREA)$/.test(event.target.tagName)) return;
    const k = event.key.length === 1 ? event.key.toUpperCase() : "";
    if (k === "S") {
      save();
    } else if (k === "U" || k === "D") {
      run.key(keyCodes[k]);
      appendConsole();
      showFigures();
    } else if (k === "P" || k === "F") {
      $("console").textContent += "P and F (snapshots and frame logs) are not offered on this page.\n";
    } else {
      return;
    }
    event.preventDefault();
  }

  createCaloria().then((m) => {
    Module = m;
    run = new Module.WebRun();
    renderDialogs();
    $("loading").hidden = true;
    $("startup").hidden = false;
    $("start").addEventListener("click", start);
    $("stateFile").addEventListener("change", (e) => {
      if (e.target.files.length) loadStateFile(e.target.files[0]);
      e.target.value = "";
    });
    $("room").addEventListener("mouseup", (e) => {
      if (e.button === 0) run.repaintClick();
    });
    $("runPause").addEventListener("click", () => {
      // Run again past the step it stopped after: without end from here.
      if (!running && stopAfter && run.stepsRun() >= stopAfter) stopAfter = 0;
      setRunning(!running);
    });
    $("save").addEventListener("click", save);
    $("showCharts").addEventListener("click", () => {
      $("charts").hidden = false;
      $("charts").srcdoc = report();
    });
    $("downloadReport").addEventListener("click", () => download(report(), "Report.html", "text/html"));
    document.addEventListener("keydown", onKey);
  });
})();
