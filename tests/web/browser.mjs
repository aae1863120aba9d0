// The page in a real browser: serves the page's folder on 127.0.0.1, drives
// headless Chromium through its DevTools protocol (over --remote-debugging-pipe,
// so no port and no client library), and for each case of the table fills
// the start-up form as a user would, runs a fixed number of steps, takes a
// screenshot of the room and presses S. The downloaded State.dat must equal
// the Linux batch runner's byte for byte, and the room's pixels the Linux
// snapshot of the same step.
// Usage: node tests/web/browser.mjs SITE_DIR LINUX_BATCH WORK_DIR
import { spawn, execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import zlib from "node:zlib";

const [siteDir, linuxBatch, workDir] = process.argv.slice(2).map((p) => path.resolve(p));
const chromium = process.env.CALORIA_CHROMIUM || "/usr/bin/chromium";

// Each case: what the user does on the form, and the batch runner's options
// for the same run. The page stops after `steps`, a step whose snapshot the
// batch runner writes (the steps 1, 11, 21, ...); S then runs the one step
// that serves the save, so the state is the batch runner's after steps + 1.
const cases = [
  { name: "mixed", population: "c125_1011", seed: 5, steps: 41, form: [],
    batch: ["--population", "mixed"] },
  { name: "fixed preset 6, added heat 1.4", population: "c125_1010", seed: 11, steps: 31,
    form: [["choose", "c121_9000", 6], ["type", "c124_5016", "1.4"]],
    batch: ["--population", "fixed", "--preset", "6", "--added-heat", "1.4"] },
  { name: "random, 3000 balls", population: "c125_1012", seed: 7, steps: 21,
    form: [["type", "c122_1001", "3000"]],
    batch: ["--population", "random", "--count", "3000"] },
];

let failures = 0;
function fail(message) {
  console.error("web browser: " + message);
  failures++;
}

// ---- A static server of the page's folder on 127.0.0.1 ----
const types = { ".html": "text/html", ".js": "text/javascript" };
const server = http.createServer((req, res) => {
  const name = decodeURIComponent(new URL(req.url, "http://x").pathname).replace(/^\/+/, "") || "index.html";
  const file = path.join(siteDir, path.normalize(name));
  if (!file.startsWith(siteDir) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    res.writeHead(404);
    res.end();
    return;
  }
  res.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream" });
  fs.createReadStream(file).pipe(res);
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const pageUrl = `http://127.0.0.1:${server.address().port}/index.html`;

// ---- Chromium and its protocol over a pipe ----
const profile = path.join(workDir, "profile");
fs.rmSync(workDir, { recursive: true, force: true });
fs.mkdirSync(profile, { recursive: true });
const browser = spawn(chromium, [
  "--headless=new", "--remote-debugging-pipe", "--no-sandbox", "--disable-gpu", "--no-first-run",
  "--force-color-profile=srgb", "--force-device-scale-factor=1", "--user-data-dir=" + profile, "about:blank",
], { stdio: ["ignore", "ignore", "pipe", "pipe", "pipe"] });
let browserLog = "";
browser.stderr.on("data", (d) => { browserLog += d; });
const toBrowser = browser.stdio[3];
const fromBrowser = browser.stdio[4];
let nextId = 1;
const pending = new Map();
const listeners = [];
let buffered = "";
fromBrowser.on("data", (chunk) => {
  buffered += chunk.toString("utf8");
  let end;
  while ((end = buffered.indexOf("\0")) >= 0) {
    const message = JSON.parse(buffered.slice(0, end));
    buffered = buffered.slice(end + 1);
    if (message.id && pending.has(message.id)) {
      const { resolve, reject } = pending.get(message.id);
      pending.delete(message.id);
      if (message.error) reject(new Error(JSON.stringify(message.error)));
      else resolve(message.result);
    } else {
      for (const l of listeners) l(message);
    }
  }
});
function send(method, params = {}, sessionId) {
  const id = nextId++;
  const message = { id, method, params };
  if (sessionId) message.sessionId = sessionId;
  toBrowser.write(JSON.stringify(message) + "\0");
  return new Promise((resolve, reject) => pending.set(id, { resolve, reject }));
}

const timer = setTimeout(() => {
  console.error("web browser: no end after 240 s\n" + browserLog.slice(-2000));
  stop(1);
}, 240000);
function stop(code) {
  clearTimeout(timer);
  browser.kill();
  server.close();
  process.exit(code);
}

async function runCase(c, index) {
  const downloads = path.join(workDir, "downloads" + index);
  fs.mkdirSync(downloads, { recursive: true });
  await send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads, eventsEnabled: true });
  const { targetId } = await send("Target.createTarget", { url: "about:blank" });
  const { sessionId } = await send("Target.attachToTarget", { targetId, flatten: true });
  const page = (method, params) => send(method, params, sessionId);
  await page("Emulation.setDeviceMetricsOverride", { width: 1500, height: 1200, deviceScaleFactor: 1, mobile: false });
  await page("Page.enable");
  await page("Page.navigate", { url: pageUrl });

  const evaluate = async (expression) => {
    const r = await page("Runtime.evaluate", { expression, returnByValue: true, awaitPromise: true });
    if (r.exceptionDetails) throw new Error(expression + ": " + JSON.stringify(r.exceptionDetails));
    return r.result.value;
  };
  const waitFor = async (expression, what) => {
    for (let i = 0; i < 600; i++) {
      // Until the page has loaded, its elements are not there yet.
      if (await evaluate(expression).catch(() => false)) return;
      await new Promise((r) => setTimeout(r, 100));
    }
    const seen = await evaluate(`["message", "status", "figures", "console"].map((id) => {
      const e = document.getElementById(id); return e ? id + ": " + e.textContent.slice(-300) : ""; }).join("\\n")`)
      .catch((e) => e.message);
    throw new Error("waited in vain for " + what + "; the page shows:\n" + seen);
  };
  const centre = async (id) => {
    const box = await evaluate(`(() => { const e = document.getElementById(${JSON.stringify(id)});
      e.scrollIntoView({block: "center"}); const r = e.getBoundingClientRect();
      return {x: r.left + r.width / 2, y: r.top + r.height / 2}; })()`);
    if (!box) throw new Error("no element " + id);
    return box;
  };
  const click = async (id) => {
    const { x, y } = await centre(id);
    for (const type of ["mouseMoved", "mousePressed", "mouseReleased"]) {
      await page("Input.dispatchMouseEvent", { type, x, y, button: "left", clickCount: 1 });
    }
  };
  const type = async (id, text) => {
    await click(id);
    await evaluate(`document.getElementById(${JSON.stringify(id)}).select()`);
    await page("Input.insertText", { text });
    // Leaving the field confirms it, as a user's tab would.
    await page("Input.dispatchKeyEvent", { type: "keyDown", key: "Tab", code: "Tab", windowsVirtualKeyCode: 9 });
    await page("Input.dispatchKeyEvent", { type: "keyUp", key: "Tab", code: "Tab", windowsVirtualKeyCode: 9 });
  };
  const key = async (letter) => {
    const code = letter.toUpperCase().charCodeAt(0);
    await page("Input.dispatchKeyEvent", { type: "keyDown", key: letter, code: "Key" + letter.toUpperCase(),
      windowsVirtualKeyCode: code, text: letter });
    await page("Input.dispatchKeyEvent", { type: "keyUp", key: letter, code: "Key" + letter.toUpperCase(),
      windowsVirtualKeyCode: code });
  };

  await waitFor(`!document.getElementById("startup").hidden`, "the start-up form");
  await click(c.population);
  for (const [action, id, value] of c.form) {
    if (action === "click") await click(id);
    else if (action === "type") await type(id, value);
    else if (action === "choose") {
      await evaluate(`(() => { const s = document.getElementById(${JSON.stringify(id)});
        s.selectedIndex = ${value}; s.dispatchEvent(new Event("change")); })()`);
    }
  }
  await type("seed", String(c.seed));
  await type("stopAfter", String(c.steps));
  await click("start");
  await waitFor(`document.getElementById("status").dataset.state === "paused"`, "the run to stop");
  const shown = Number(await evaluate(`document.getElementById("figures").dataset.steps`));
  if (shown !== c.steps) fail(`${c.name}: the page stopped after ${shown} steps, not ${c.steps}`);

  // The room on the screen.
  const rect = await evaluate(`(() => { const r = document.getElementById("room").getBoundingClientRect();
    return {x: r.left + window.scrollX, y: r.top + window.scrollY, w: r.width, h: r.height}; })()`);
  const shot = await page("Page.captureScreenshot", { format: "png", captureBeyondViewport: true,
    clip: { x: rect.x, y: rect.y, width: rect.w, height: rect.h, scale: 1 } });
  const screen = decodePng(Buffer.from(shot.data, "base64"));

  // U and D reach the buoyancy: U, U, D is one half up, a further D back.
  const buoyancy = `Number(/buoyancy (\\S+)/.exec(document.getElementById("figures").textContent)[1])`;
  const before = await evaluate(buoyancy);
  await key("u");
  await key("u");
  await key("d");
  await waitFor(`${buoyancy} === ${before + 0.5}`, `U, U, D to give ${before + 0.5}`);
  await key("d");
  await waitFor(`${buoyancy} === ${before}`, `D to give ${before} again`);

  await key("s");
  const saved = path.join(downloads, "State.dat");
  for (let i = 0; i < 300 && !fs.existsSync(saved); i++) await new Promise((r) => setTimeout(r, 100));
  await send("Target.closeTarget", { targetId });

  // The Linux batch runner, the same run.
  const linux = path.join(workDir, "linux" + index);
  fs.mkdirSync(linux, { recursive: true });
  // The page writes no snapshots, and a snapshot counts in the state's file
  // sequence: the state comes from a run without, the picture from one with.
  const batch = (args) => execFileSync(linuxBatch, [...c.batch, "--seed", String(c.seed), "--quiet", ...args],
    { cwd: linux, stdio: ["ignore", "ignore", "inherit"] });
  batch(["--steps", String(c.steps + 1), "--save", "State.dat"]);
  batch(["--steps", String(c.steps), "--snapshots", "--output", "out"]);
  if (!fs.existsSync(saved)) {
    fail(`${c.name}: no State.dat was downloaded`);
  } else if (!fs.readFileSync(saved).equals(fs.readFileSync(path.join(linux, "State.dat")))) {
    fail(`${c.name}: the downloaded State.dat differs from the Linux batch runner's`);
  }
  const snapshot = decodeBmp(fs.readFileSync(path.join(linux, "out", `Screen#${(c.steps - 1) / 10}.dat`)));
  const differing = compareRoom(screen, snapshot);
  if (differing !== 0) fail(`${c.name}: ${differing} pixels of the room differ from the Linux snapshot of step ${c.steps}`);
  console.log(`web browser: ${c.name}: seed ${c.seed}, ${c.steps} steps; the room (${screen.width} x ${screen.height}) ` +
    `and State.dat compared with the Linux batch runner's`);
}

// The room's pixels: the screenshot's whole, the snapshot's top-left part.
function compareRoom(screen, snapshot) {
  if (screen.width !== 1200 || screen.height !== 600) {
    fail(`the screenshot is ${screen.width} x ${screen.height}, not 1200 x 600`);
    return -1;
  }
  let differing = 0, lit = 0;
  for (let y = 0; y < 600; y++) {
    for (let x = 0; x < 1200; x++) {
      const a = screen.pixel(x, y), b = snapshot.pixel(x, y);
      if (a[0] !== b[0] || a[1] !== b[1] || a[2] !== b[2]) differing++;
      if (b[0] || b[1] || b[2]) lit++;
    }
  }
  // A black room would agree with anything.
  if (lit < 10000) fail(`the Linux snapshot shows only ${lit} lit pixels of the room`);
  return differing;
}

// An 8-bit RGB or RGBA PNG, not interlaced, as Chromium writes it.
function decodePng(data) {
  let pos = 8, width = 0, height = 0, colourType = 0;
  const idat = [];
  while (pos < data.length) {
    const length = data.readUInt32BE(pos);
    const kind = data.toString("latin1", pos + 4, pos + 8);
    const body = data.subarray(pos + 8, pos + 8 + length);
    if (kind === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0) throw new Error("unexpected PNG bit depth or interlace");
      colourType = body[9];
    } else if (kind === "IDAT") {
      idat.push(body);
    }
    pos += 12 + length;
  }
  const bpp = colourType === 6 ? 4 : colourType === 2 ? 3 : 0;
  if (!bpp) throw new Error("unexpected PNG colour type " + colourType);
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * bpp;
  const out = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; i++) {
      const left = i >= bpp ? out[y * stride + i - bpp] : 0;
      const up = y > 0 ? out[(y - 1) * stride + i] : 0;
      const upLeft = y > 0 && i >= bpp ? out[(y - 1) * stride + i - bpp] : 0;
      let predictor = 0;
      if (filter === 1) predictor = left;
      else if (filter === 2) predictor = up;
      else if (filter === 3) predictor = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft, pa = Math.abs(p - left), pb = Math.abs(p - up), pc = Math.abs(p - upLeft);
        predictor = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      }
      out[y * stride + i] = (line[i] + predictor) & 0xff;
    }
  }
  return { width, height, pixel: (x, y) => [...out.subarray(y * stride + x * bpp, y * stride + x * bpp + 3)] };
}

// A 24- or 32-bit bitmap, bottom-up or top-down; pixels as R, G, B.
function decodeBmp(data) {
  if (data.toString("latin1", 0, 2) !== "BM") throw new Error("not a bitmap");
  const offset = data.readUInt32LE(10);
  const width = data.readInt32LE(18);
  const rawHeight = data.readInt32LE(22);
  const bits = data.readUInt16LE(28);
  const height = Math.abs(rawHeight);
  const bytes = bits / 8;
  const stride = Math.ceil((width * bytes) / 4) * 4;
  return {
    width, height,
    pixel: (x, y) => {
      const row = rawHeight > 0 ? height - 1 - y : y;
      const p = offset + row * stride + x * bytes;
      return [data[p + 2], data[p + 1], data[p]];
    },
  };
}

try {
  await send("Target.getTargets");
  for (let i = 0; i < cases.length; i++) {
    try {
      await runCase(cases[i], i);
    } catch (e) {
      fail(`${cases[i].name}: ${e.message}`);
    }
  }
} catch (e) {
  fail(e.message + "\n" + browserLog.slice(-2000));
}
if (failures) {
  console.error(`web browser: ${failures} failure(s)`);
  stop(1);
}
console.log("web browser: the page agrees with the Linux batch runner");
stop(0);
