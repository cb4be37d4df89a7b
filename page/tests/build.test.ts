// @vitest-environment node
import { spawnSync } from 'node:child_process'
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join, relative } from 'node:path'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'

const PAGE_DIR = join(import.meta.dirname, '..')
const VITE = join(PAGE_DIR, 'node_modules', 'vite', 'bin', 'vite.js')
const ORIGIN = 'http://127.0.0.1:43123'
const FONT_HOST = 'fonts.qorvi.test:8443'

function viteBuild(outDir: string, env: Record<string, string>) {
  return spawnSync(process.execPath, [VITE, 'build', '--outDir', outDir, '--emptyOutDir', '--logLevel', 'error'], {
    cwd: PAGE_DIR,
    env: { ...process.env, ...env },
    encoding: 'utf8',
  })
}

function filesUnder(dir: string): string[] {
  return readdirSync(dir, { recursive: true, withFileTypes: true })
    .filter((e) => e.isFile())
    .map((e) => relative(dir, join(e.parentPath, e.name)))
    .sort()
}

let outDir: string
let files: string[]
const read = (name: string) => readFileSync(join(outDir, name), 'utf8')
const only = (re: RegExp) => {
  const hits = files.filter((f) => re.test(f))
  expect(hits).toHaveLength(1)
  return hits[0]
}

beforeAll(() => {
  outDir = mkdtempSync(join(tmpdir(), 'qorvi-page-'))
  const run = viteBuild(outDir, { QORVI_COMMUNITY_URL: ORIGIN, QORVI_ICONFONT_HOST: FONT_HOST })
  expect(run.status, run.stderr).toBe(0)
  files = filesUnder(outDir)
}, 120_000)

afterAll(() => {
  if (outDir) rmSync(outDir, { recursive: true, force: true })
})

describe('built page', () => {
  it('emits exactly the page, one script, one sheet and the two logos', () => {
    expect(files).toHaveLength(5)
    expect(files).toEqual(expect.arrayContaining(['index.html', 'kelo.svg', 'halvenro.svg']))
    only(/^assets\/index-[\w-]+\.js$/)
    only(/^assets\/index-[\w-]+\.css$/)
  })

  it('writes the head in the order the shell expects, with absolute addresses', () => {
    const html = read('index.html')
    const js = only(/\.js$/)
    const css = only(/\.css$/)
    expect(html.startsWith('<!doctype html>')).toBe(true)
    expect(html).toContain('<html lang="en">')
    const head = html.match(/<head>([\s\S]*)<\/head>/)![1].trim().split(/\s*\n\s*/)
    expect(head.map((line) => line.replace(/<title>.*<\/title>/, '<title>'))).toEqual([
      '<meta charset="UTF-8" />',
      '<link rel="icon" type="image/svg+xml" href="/kelo.svg" />',
      '<meta name="viewport" content="width=device-width, initial-scale=1.0" />',
      '<title>',
      `<script type="module" crossorigin src="/${js}"></script>`,
      `<link rel="stylesheet" href="/${css}">`,
    ])
    expect(html.match(/<body>([\s\S]*)<\/body>/)![1].trim()).toBe('<div id="app"></div>')
  })

  it('keeps the style sheet byte-exact on one line, with the configured font host', () => {
    const sheet = read(only(/\.css$/)).replace(/\n$/, '')
    expect(sheet).not.toContain('\n')
    // What the build ships is the sheet as written, with only the font host filled in.
    const written = readFileSync(join(PAGE_DIR, 'src', 'style.css'), 'utf8').replace(/\n$/, '')
    expect(sheet).toBe(written.replaceAll('__QORVI_ICONFONT_HOST__', FONT_HOST))
    const font = (ext: string, format: string) =>
      `url(//${FONT_HOST}/t/c/font_4174381_9u18loxikrh.${ext}?t=1692523267311) format("${format}")`
    expect(sheet.split('}').filter(Boolean).map((rule) => rule + '}')).toEqual([
      'html,body,iframe,#app{padding:0;margin:0;width:100%;height:100%;overflow:hidden;border:0}',
      `@font-face{font-family:iconfont;src:${font('woff2', 'woff2')},${font('woff', 'woff')},${font('ttf', 'truetype')}}`,
      '.iconfont{font-family:iconfont!important;font-size:16px;font-style:normal;-webkit-font-smoothing:antialiased;-moz-osx-font-smoothing:grayscale;color:#ffffffb3}',
      '.box{position:relative;padding:2px;width:calc(100% - 4px);height:calc(100% - 4px)}',
      '.head-left{position:absolute;top:0;left:0;width:25%;height:56px;z-index:999}',
      '.head-right{position:absolute;top:0;right:0;width:150px;height:56px;z-index:999;text-align:right}',
      '.head-right span{width:36px;height:60px;line-height:60px;text-align:center;display:inline-block;cursor:pointer}',
      '.head-right span:nth-child(3){margin-right:10px}',
      '.head-right span:hover{color:#fff}',
    ])
  })

  it('bakes the configured community address into a small script', () => {
    const js = read(only(/\.js$/))
    expect(js).toContain(`"${ORIGIN}/?appver=1.0.1"`)
    expect(js).not.toContain('music.halvenro.com')
    expect(Buffer.byteLength(js)).toBeLessThan(20 * 1024)
  })

  it('ships the page icon at its drawn size', () => {
    const svg = read('kelo.svg')
    expect(svg).toMatch(/^<svg [^>]*width="31.88" height="32" viewBox="0 0 256 257"/)
    for (const colour of ['#FDAB48', '#FD3683', '#6007EB']) expect(svg).toContain(colour)
    expect(read('index.html')).not.toContain('halvenro.svg')
  })
})

describe('build settings check', () => {
  it.each([
    ['QORVI_COMMUNITY_URL', 'ftp://music.halvenro.com'],
    ['QORVI_ICONFONT_HOST', 'https://iconfont.halvenro.com'],
  ])('stops the build when %s is %s', (name, value) => {
    const scratch = mkdtempSync(join(tmpdir(), 'qorvi-page-bad-'))
    try {
      const run = viteBuild(scratch, { [name]: value })
      expect(run.status).not.toBe(0)
      expect(run.stderr).toContain(name)
      expect(filesUnder(scratch)).toEqual([])
    } finally {
      rmSync(scratch, { recursive: true, force: true })
    }
  }, 60_000)
})
