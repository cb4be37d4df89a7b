import { describe, expect, it } from 'vitest'
import { resolveSettings, SettingsError } from '../settings'

describe('build settings', () => {
  it('falls back to the production hosts', () => {
    expect(resolveSettings({})).toEqual({
      communityOrigin: 'https://music.halvenro.com',
      frameSrc: 'https://music.halvenro.com/?appver=1.0.1',
      iconfontHost: 'iconfont.halvenro.com',
    })
    expect(resolveSettings({ QORVI_COMMUNITY_URL: '', QORVI_ICONFONT_HOST: '' }).frameSrc).toBe(
      'https://music.halvenro.com/?appver=1.0.1',
    )
  })

  it.each([
    ['http://127.0.0.1:43123', 'http://127.0.0.1:43123/?appver=1.0.1'],
    ['https://staging.example.org', 'https://staging.example.org/?appver=1.0.1'],
    ['https://staging.example.org/', 'https://staging.example.org/?appver=1.0.1'],
    ['http://[::1]:8080', 'http://[::1]:8080/?appver=1.0.1'],
  ])('frames %s at %s', (url, frameSrc) => {
    expect(resolveSettings({ QORVI_COMMUNITY_URL: url }).frameSrc).toBe(frameSrc)
  })

  it.each([
    'music.halvenro.com',
    'ftp://music.halvenro.com',
    'file:///tmp/index.html',
    'https://music.halvenro.com/app',
    'https://music.halvenro.com/?x=1',
    'https://user:pw@music.halvenro.com',
  ])('refuses community address %s', (url) => {
    expect(() => resolveSettings({ QORVI_COMMUNITY_URL: url })).toThrow(SettingsError)
  })

  it.each([
    ['fonts.example.net', true],
    ['127.0.0.1:9000', true],
    ['https://fonts.example.net', false],
    ['fonts.example.net/t', false],
    ['fonts example', false],
  ])('icon-font host %s accepted: %s', (host, ok) => {
    const attempt = () => resolveSettings({ QORVI_ICONFONT_HOST: host })
    if (ok) expect(attempt().iconfontHost).toBe(host)
    else expect(attempt).toThrow(SettingsError)
  })
})
