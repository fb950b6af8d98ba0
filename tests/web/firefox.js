// Firefox for the page's tests (browser.py's FirefoxPage): Debian's
// firefox-esr driven by puppeteer-core over WebDriver BiDi, one command a
// line on standard input, one JSON answer a line on standard output.
//   node tests/web/firefox.js FIREFOX URL WIDTH HEIGHT [PIXEL_RATIO]
// Commands: {"js": body, "args": [...]} runs a function body in the page;
// {"keys": [[key, modifiers...], ...]} presses keys; {"click": selector};
// {"viewport": [width, height, device pixel ratio]}; {"newTab": url} opens
// the url in a new tab, which the commands after it act on, and answers its
// number (the first tab is 0); {"tab": number} acts on that tab again;
// {"reload": true}; {"open": url} opens the url in the tab afresh, a page
// of its own; {"screenshot": true} answers the viewport as a PNG in
// base64.

'use strict';
const readline = require('readline');
const puppeteer = require('puppeteer-core');

async function main() {
  const [executablePath, url, width, height, ratio] = process.argv.slice(2);
  const browser = await puppeteer.launch({
    browser: 'firefox', executablePath, headless: true,
    defaultViewport: { width: Number(width), height: Number(height), deviceScaleFactor: Number(ratio || 1) },
  });
  let page = await browser.newPage();
  const pages = [page];
  const answer = (o) => process.stdout.write(JSON.stringify(o) + '\n');
  try {
    await page.goto(url);
  } catch (e) {
    answer({ error: String(e) });
  }
  answer({ ready: true });
  const lines = readline.createInterface({ input: process.stdin });
  for await (const line of lines) {
    const command = JSON.parse(line);
    try {
      if ('js' in command) {
        const value = await page.evaluate((body, args) => new Function(body).apply(null, args), command.js,
                                          command.args || []);
        answer({ value: value === undefined ? null : value });
      } else if ('keys' in command) {
        for (const [key, ...modifiers] of command.keys) {
          for (const m of modifiers) await page.keyboard.down(m);
          await page.keyboard.press(key);
          for (const m of modifiers.reverse()) await page.keyboard.up(m);
        }
        answer({ value: null });
      } else if ('viewport' in command) {
        // A page zoomed in: fewer CSS pixels, each more device pixels.
        const [w, h, ratio] = command.viewport;
        await page.setViewport({ width: w, height: h, deviceScaleFactor: ratio });
        answer({ value: null });
      } else if ('newTab' in command) {
        page = await browser.newPage();
        pages.push(page);
        await page.goto(command.newTab);
        answer({ value: pages.length - 1 });
      } else if ('tab' in command) {
        page = pages[command.tab];
        await page.bringToFront();
        answer({ value: null });
      } else if ('reload' in command) {
        await page.reload();
        answer({ value: null });
      } else if ('open' in command) {
        await page.goto('about:blank');
        await page.goto(command.open);
        answer({ value: null });
      } else if ('screenshot' in command) {
        answer({ value: await page.screenshot({ encoding: 'base64' }) });
      } else if ('click' in command) {
        await page.click(command.click);
        answer({ value: null });
      } else if ('quit' in command) {
        break;
      }
    } catch (e) {
      answer({ error: String(e && e.stack || e) });
    }
  }
  await browser.close();
}

main().catch((e) => {
  process.stdout.write(JSON.stringify({ error: String(e && e.stack || e) }) + '\n');
  process.exit(1);
});
