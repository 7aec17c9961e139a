// The page around the program: the canvas and its scale, the queue of input
// events the program reads, the tones, the printer (a USB printer through
// WebUSB, or a download), the lines of the panel, and loading the program.
// The program's backend (platform/web) calls the methods of DmpsetupPage.
"use strict";

const DmpsetupPage = (() => {
  const kWidth = 640;
  const kShownHeight = 480;  // the 640 x 350 screen is stretched to 4:3 as well
  const kRowBytes = kWidth * 4;
  const kDownloadName = "dmp440.prn";
  const kPrinterClass = 7;
  // Audio stops this long after the last tone, so a waiting page has no
  // audio running.
  const kQuietAudioMs = 2000;

  // Event kinds and modifier bits as the backend reads them.
  const kMove = 1, kButtonDown = 2, kButtonUp = 3, kKeyDown = 4, kAlt = 5;
  const kShift = 1, kCtrl = 2, kAltKey = 4, kAltGraph = 8;

  // The program's run-time error numbers of printer failures.
  const kDeviceTimeout = 24, kDeviceIoError = 57, kDeviceUnavailable = 68, kPermissionDenied = 70;
  const kFailureWords = {
    [kDeviceTimeout]: "the printer did not take the codes in time",
    [kDeviceIoError]: "the transfer to the printer failed",
    [kDeviceUnavailable]: "the printer is not there",
    [kPermissionDenied]: "the printer refused the connection",
  };

  const page = document.documentElement;
  const canvas = document.getElementById("screen");
  const screenBox = document.getElementById("screen-box");
  const context = canvas.getContext("2d", {alpha: false});
  const side = document.getElementById("side");
  const statusLine = document.getElementById("status");
  const printerLine = document.getElementById("printer");
  const connectButton = document.getElementById("connect");
  const disconnectButton = document.getElementById("disconnect");
  const sendOn = document.getElementById("send-on");
  const ended = document.getElementById("ended");
  const textScreen = document.getElementById("text");
  const restartButton = document.getElementById("restart");

  let image = context.createImageData(kWidth, canvas.height);

  // --- Scale -----------------------------------------------------------------

  // A canvas this much taller than the window still counts as fitting: the
  // page then scrolls by a few rows rather than showing the screen at a
  // smaller scale (twice the size at 1920 x 937).
  const kHeightToSpare = 1.05;

  // The largest whole number of device pixels a screen pixel that lets the
  // canvas fit the window: beside the printer panel (at its narrowest), or
  // above it, the panel then wrapping below. Never less than one: a screen
  // shown smaller loses its thin lines and garbles its letters, so where not
  // even one fits the canvas pans inside its box.
  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const body = getComputedStyle(document.body);
    const gap = parseFloat(getComputedStyle(screenBox.parentElement).columnGap) || 0;
    const width = document.documentElement.clientWidth - parseFloat(body.marginLeft) - parseFloat(body.marginRight);
    const height = window.innerHeight * kHeightToSpare;
    const panel = parseFloat(getComputedStyle(side).flexBasis);
    const fit = (roomX) => Math.floor(Math.min(roomX * ratio / kWidth, height * ratio / kShownHeight));
    const scale = Math.max(1, fit(width - gap - panel), fit(width));
    canvas.style.width = kWidth * scale / ratio + "px";
    screenBox.classList.toggle("panned", screenBox.scrollWidth > screenBox.clientWidth);
  }
  window.addEventListener("resize", layout);

  // --- Input -----------------------------------------------------------------

  const events = [];
  let wake = null;  // ends the program's wait when an event arrives
  let heldButtons = 0;
  let lastPoint = {x: kWidth / 2, y: kShownHeight / 2};

  function queue(event) {
    const last = events[events.length - 1];
    if (event.kind === kMove && last && last.kind === kMove) {
      events[events.length - 1] = event;  // only the latest position matters
    } else {
      events.push(event);
    }
    if (wake) wake();
  }

  // A page position as a screen pixel, through the canvas's CSS scale.
  function screenPoint(event) {
    const box = canvas.getBoundingClientRect();
    return {
      x: Math.floor((event.clientX - box.left) * kWidth / box.width),
      y: Math.floor((event.clientY - box.top) * canvas.height / box.height),
    };
  }

  // Buttons as the PC mouse numbers them (1 left, 2 right, 4 middle), which
  // is how the pointer events' buttons field has them too.
  function pointerChanged(event) {
    const at = screenPoint(event);
    lastPoint = at;
    queue({kind: kMove, x: at.x, y: at.y});
    const buttons = event.buttons & 7;
    for (const bit of [1, 2, 4]) {
      if ((buttons & bit) === (heldButtons & bit)) continue;
      queue({kind: buttons & bit ? kButtonDown : kButtonUp, x: at.x, y: at.y, value: bit});
    }
    heldButtons = buttons;
  }

  // Where the canvas pans, the browser takes a finger's sideways swipe for
  // itself only once the finger has moved (pointercancel): a touch there
  // reaches the program when it ends, as a press where it began and a
  // release where it ended, and a swipe never does.
  let touchBegun = null;

  canvas.addEventListener("pointerdown", (event) => {
    startAudio();
    canvas.focus();
    if (event.pointerType === "touch" && screenBox.classList.contains("panned")) {
      touchBegun = {clientX: event.clientX, clientY: event.clientY, buttons: event.buttons};
      return;
    }
    canvas.setPointerCapture(event.pointerId);
    event.preventDefault();
    pointerChanged(event);
  });
  canvas.addEventListener("pointermove", (event) => {
    if (!touchBegun) pointerChanged(event);
  });
  canvas.addEventListener("pointerup", (event) => {
    if (touchBegun) pointerChanged(touchBegun);
    touchBegun = null;
    pointerChanged(event);
  });
  canvas.addEventListener("pointercancel", () => {
    touchBegun = null;
  });
  canvas.addEventListener("contextmenu", (event) => event.preventDefault());

  canvas.addEventListener("keydown", (event) => {
    startAudio();
    if (event.key === "Alt") {
      event.preventDefault();
      queue({kind: kAlt, value: 1});
      return;
    }
    const altGraph = event.getModifierState("AltGraph");
    // Browser shortcuts and full screen stay the browser's.
    if (((event.ctrlKey || event.metaKey) && !altGraph) || event.key === "F11" || event.key === "F12") return;
    event.preventDefault();
    const modifiers = (event.shiftKey ? kShift : 0) | (event.ctrlKey ? kCtrl : 0) |
                      (event.altKey ? kAltKey : 0) | (altGraph ? kAltGraph : 0);
    queue({kind: kKeyDown, key: event.key, code: event.code, value: modifiers});
  });
  canvas.addEventListener("keyup", (event) => {
    if (event.key !== "Alt") return;
    event.preventDefault();
    queue({kind: kAlt, value: 0});
  });
  // Once the canvas has lost the focus the page sees no key or button let
  // go: the program is told that what was held has been let go.
  canvas.addEventListener("blur", () => {
    queue({kind: kAlt, value: 0});
    for (const bit of [1, 2, 4]) {
      if (heldButtons & bit) queue({kind: kButtonUp, x: lastPoint.x, y: lastPoint.y, value: bit});
    }
    heldButtons = 0;
  });

  // --- Sound -----------------------------------------------------------------

  let audio = null;
  let quietTimer = 0;
  // Audio may start only from the user's gesture; it starts a little after
  // the first one, so the work of starting it does not hold up what the
  // gesture shows on the screen.
  const kAudioStartDelayMs = 250;
  let audioStarting = false;

  function startAudio() {
    if (audioStarting || !window.AudioContext) return;
    audioStarting = true;
    setTimeout(() => {
      audio = new AudioContext();
      quietTimer = setTimeout(() => audio.suspend(), kQuietAudioMs);
    }, kAudioStartDelayMs);
  }

  function tone(hz, milliseconds) {
    if (!audio) return;
    clearTimeout(quietTimer);
    audio.resume().then(() => {
      const oscillator = audio.createOscillator();
      const gain = audio.createGain();
      oscillator.type = "square";
      oscillator.frequency.value = hz;
      gain.gain.value = 0.1;
      oscillator.connect(gain).connect(audio.destination);
      oscillator.start();
      oscillator.stop(audio.currentTime + milliseconds / 1000);
      clearTimeout(quietTimer);
      quietTimer = setTimeout(() => audio.suspend(), milliseconds + kQuietAudioMs);
    });
  }

  // --- Printer ---------------------------------------------------------------

  let printer = null;  // {device, name} of the connected USB printer

  function deviceName(device) {
    const hex = (n) => n.toString(16).padStart(4, "0");
    return device.productName || device.manufacturerName ||
           "USB device " + hex(device.vendorId) + ":" + hex(device.productId);
  }

  const kNoPrinter = "No printer connected: GO saves the codes as the download " + kDownloadName + ".";

  if (!navigator.usb) {
    connectButton.disabled = true;
    printerLine.textContent = "This browser has no WebUSB: GO saves the codes as the download " + kDownloadName + ".";
  }
  connectButton.addEventListener("click", async () => {
    try {
      const device = await navigator.usb.requestDevice({filters: [{classCode: kPrinterClass}]});
      printer = {device, name: deviceName(device)};
      printerLine.textContent = "Connected: " + printer.name + ". GO sends the codes to it.";
      disconnectButton.hidden = false;
    } catch (error) {
      // Closing the chooser leaves things as they were.
      if (error.name !== "NotFoundError") printerLine.textContent = "Not connected: " + error.message;
    }
    canvas.focus();
  });
  disconnectButton.addEventListener("click", () => {
    printer = null;
    printerLine.textContent = kNoPrinter;
    disconnectButton.hidden = true;
    canvas.focus();
  });

  // The printer-class interface with a bulk OUT endpoint, in the device's
  // active configuration.
  function printerInterface(configuration) {
    for (const candidate of configuration.interfaces) {
      for (const alternate of candidate.alternates) {
        if (alternate.interfaceClass !== kPrinterClass) continue;
        const out = alternate.endpoints.find((e) => e.direction === "out" && e.type === "bulk");
        if (out) return {candidate, alternate, endpoint: out.endpointNumber};
      }
    }
    return null;
  }

  function failureNumber(stage, error) {
    if (error.name === "NotFoundError") return kDeviceUnavailable;
    if (error.name === "SecurityError" || stage !== "transfer") return kPermissionDenied;
    return kDeviceIoError;
  }

  // What a refused connection at each stage of a print means for the user,
  // and the way out.
  const kRefusedAdvice = {
    open: " The browser may not open the USB device: on Linux it needs write access to the device's node " +
          "(a udev rule).",
    claim: " The system's own printer driver holds the printer (on Linux, usblp). Choose \u201cSave as a " +
           "download instead\u201d and send the file on, or set the printer up with the dmpsetup program.",
  };

  let closing = Promise.resolve();  // the close after a failed print
  let failedStage = "";  // of the last print that failed

  async function transfer(device, bytes) {
    let stage = "open";
    failedStage = "";
    try {
      await closing;
      await device.open();
      if (device.configuration === null) {
        await device.selectConfiguration(device.configurations[0].configurationValue);
      }
      const found = printerInterface(device.configuration);
      if (!found) return kDeviceUnavailable;
      const number = found.candidate.interfaceNumber;
      stage = "claim";
      await device.claimInterface(number);
      if (found.candidate.alternate?.alternateSetting !== found.alternate.alternateSetting) {
        await device.selectAlternateInterface(number, found.alternate.alternateSetting);
      }
      stage = "transfer";
      for (let sent = 0; sent < bytes.length;) {
        const result = await device.transferOut(found.endpoint, bytes.subarray(sent));
        if (result.status === "stall") {
          // The printer refused the bytes; the endpoint is made ready for the next print.
          await device.clearHalt("out", found.endpoint).catch(() => {});
          return kDeviceTimeout;
        }
        if (result.status !== "ok" || result.bytesWritten === 0) return kDeviceTimeout;
        sent += result.bytesWritten;
      }
      await device.releaseInterface(number);
      await device.close();
      return 0;
    } catch (error) {
      failedStage = stage;
      return failureNumber(stage, error);
    }
  }

  async function sendToPrinter(device, bytes, timeoutMs) {
    let timer = 0;
    const late = new Promise((resolve) => {
      if (timeoutMs > 0) timer = setTimeout(() => resolve(kDeviceTimeout), timeoutMs);
    });
    const failure = await Promise.race([transfer(device, bytes), late]);
    clearTimeout(timer);
    // Closing ends a transfer that is still pending.
    if (failure !== 0) closing = device.close().catch(() => {});
    return failure;
  }

  function download(bytes) {
    const url = URL.createObjectURL(new Blob([bytes], {type: "application/octet-stream"}));
    const link = document.createElement("a");
    link.href = url;
    link.download = kDownloadName;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }

  // --- The program's runs ----------------------------------------------------

  let restart = null;
  restartButton.addEventListener("click", () => {
    // What was typed or clicked on the ended screen is not for the new run.
    events.length = 0;
    ended.hidden = true;
    sendOn.hidden = true;
    page.classList.remove("ended");
    textScreen.textContent = "";
    statusLine.textContent = "";
    canvas.focus();
    if (restart) restart();
  });

  // --- Loading ---------------------------------------------------------------

  const kServeIt = " Serve the page's folder over HTTP, for example with python3 -m http.server in it, " +
                   "and open http://localhost:8000/.";
  let started = false;

  function loadFailed(why) {
    if (!started) statusLine.textContent = "The program cannot load: " + why + "." + kServeIt;
  }

  window.Module = {
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onRuntimeInitialized: () => {
      started = true;
      statusLine.textContent = "";
      canvas.focus();
      // Kept for loading without the network after this visit, once the
      // program has what it needs.
      navigator.serviceWorker?.register("service-worker.js").catch((error) => console.warn(error));
    },
    onAbort: (what) => {
      if (!started) loadFailed("its WebAssembly did not load (" + what + ")");
      else statusLine.textContent = "The program stopped: " + what;
    },
  };

  function load() {
    if (location.protocol === "file:") {
      loadFailed("a page opened as a file may not fetch its WebAssembly and data");
      return;
    }
    // The loader reports a data file it could not fetch as an uncaught error.
    const unfetched = (why) => loadFailed("a file it needs did not come (" + why + ")");
    window.addEventListener("error", (event) => unfetched(event.error?.message || event.message));
    // and a WebAssembly module it could not fetch as a promise left rejected.
    window.addEventListener("unhandledrejection", (event) => unfetched(event.reason?.message || event.reason));
    const script = document.createElement("script");
    script.src = "dmpsetup.js";
    script.onerror = () => loadFailed("dmpsetup.js did not load");
    document.body.appendChild(script);
  }

  layout();
  load();

  return {
    takeEvent: () => events.shift(),

    wait(timeoutMs) {
      return new Promise((resolve) => {
        const done = () => {
          clearTimeout(timer);
          wake = null;
          resolve(events.length > 0 ? 1 : 0);
        };
        const timer = setTimeout(done, events.length > 0 ? 0 : timeoutMs);
        wake = done;
      });
    },

    showScreen(height) {
      canvas.height = height;
      image = context.createImageData(kWidth, height);
      layout();
    },

    putRows(heap, pixels, first, last) {
      image.data.set(heap.subarray(pixels + first * kRowBytes, pixels + last * kRowBytes), first * kRowBytes);
      context.putImageData(image, 0, 0, 0, first, kWidth, last - first);
    },

    tone,

    async print(bytes, timeoutMs) {
      if (!printer) {
        download(bytes);
        statusLine.textContent = "saved as " + kDownloadName;
        sendOn.hidden = false;
        return 0;
      }
      const failure = await sendToPrinter(printer.device, bytes, timeoutMs);
      statusLine.textContent = failure === 0 ? "codes sent to " + printer.name
          : "Not sent to " + printer.name + ": error " + failure + ", " + kFailureWords[failure] + "." +
            (failure === kPermissionDenied ? kRefusedAdvice[failedStage] || "" : "");
      return failure;
    },

    writeText(text) {
      textScreen.textContent += text.replace(/\r/g, "");
    },

    runEnded(status, asked) {
      if (!asked) statusLine.textContent = status === 0 ? "Cancelled: nothing sent" : "Ended on an error: nothing sent";
      page.classList.add("ended");
      ended.hidden = false;
      restartButton.focus();
    },

    waitForRestart() {
      return new Promise((resolve) => {
        restart = () => {
          restart = null;
          resolve();
        };
      });
    },
  };
})();
