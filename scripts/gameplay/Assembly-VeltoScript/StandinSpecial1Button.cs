using VeltoEngine;

// Stand-in for the weapon buttons' special-projectile button, so that a
// playing level can throw until the weapon buttons land: with grenades left,
// a touch that begins inside the button's screen rectangle shows the pressed
// image and launches one; one that ends inside shows the normal image. No
// animation.
public class Special1Button : MonoBehaviour
{
    public Texture pressedTexture;
    public Texture normalTexture;
    public WeaponController weapon;
    private Rect screenRect;

    public void Start()
    {
        screenRect = guiTexture.GetScreenRect();
        weapon = (WeaponController)GameObject.Find(ObjectNames.Weapon).GetComponent(typeof(WeaponController));
    }

    public void Update()
    {
        if (GameState.specialAmmo1 <= 0)
            return;
        Touch[] touches = Input.touches;
        for (int i = 0; i < touches.Length; i++)
        {
            Touch touch = touches[i];
            if (touch.phase == TouchPhase.Began && screenRect.Contains(touch.position))
            {
                guiTexture.texture = pressedTexture;
                weapon.LaunchSpecial1();
            }
            else if (touch.phase == TouchPhase.Ended && screenRect.Contains(touch.position))
            {
                guiTexture.texture = normalTexture;
            }
        }
    }
}
