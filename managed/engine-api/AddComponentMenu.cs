using System;

namespace VeltoEngine
{
    // Menu path of a script class in the editor; the player never reads it.
    public sealed class AddComponentMenu : Attribute
    {
#pragma warning disable 414 // read by the editor only
        private string m_AddComponentMenu;
#pragma warning restore 414

        public AddComponentMenu(string menuName)
        {
            m_AddComponentMenu = menuName;
        }
    }
}
